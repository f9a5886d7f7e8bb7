/* header; with ; semicolons */
create table A (X varchar(10)); -- trailing; comment
insert into A values ('a;b');
insert into A values ("c;d");
commit work;
SET TERM ^ ;
create procedure P as begin insert into A values ('x'); end^
SET TERM ; ^
COMMIT;
SET SQL DIALECT 1;
SET AUTODDL ON;
rollback work;
