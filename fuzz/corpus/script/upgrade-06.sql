
/* The category tree in display order. Called with three nulls. Rows come
   in pre-order: each node, then its subtree, siblings ordered by the
   category's PORADI, then its name, then the node's ID. DEPTH is 1 for the
   top level (the catalog puts its own row "Všechny kategorie" at depth 0).
   IDKEY numbers the rows 1, 2, 3, ... in this order, so that ordering by
   it restores the pre-order after a union. The inputs are used by the
   recursion: the parent node, its depth and the last IDKEY given. */
CREATE PROCEDURE P_GET_E_STROM_DEPTH (ID_PARENT INTEGER, PARENT_DEPTH INTEGER, LAST_IDKEY INTEGER)
RETURNS (IDKEY INTEGER, DEPTH INTEGER, ID_KAT_STROM INTEGER)
AS
DECLARE VARIABLE KLIC INTEGER;
DECLARE VARIABLE HLOUBKA INTEGER;
DECLARE VARIABLE UZEL INTEGER;
BEGIN
  KLIC = COALESCE(LAST_IDKEY, 0);
  HLOUBKA = COALESCE(PARENT_DEPTH, 0) + 1;
  IF (ID_PARENT IS NULL) THEN
  BEGIN
    FOR SELECT S.ID
          FROM E_KAT_STROM S
          LEFT JOIN E_KATEGORIE K ON K.ID = S.ID_KATEGORIE
         WHERE S.ID_PARENT IS NULL
            OR S.ID_PARENT = 0
            OR S.ID_PARENT = S.ID
            OR NOT EXISTS (SELECT 1 FROM E_KAT_STROM P WHERE P.ID = S.ID_PARENT)
         ORDER BY K.PORADI, K.NAZEV, S.ID
          INTO :UZEL
    DO
    BEGIN
      KLIC = KLIC + 1;
      IDKEY = KLIC;
      DEPTH = HLOUBKA;
      ID_KAT_STROM = UZEL;
      SUSPEND;
      FOR SELECT T.IDKEY, T.DEPTH, T.ID_KAT_STROM
            FROM P_GET_E_STROM_DEPTH(:UZEL, :HLOUBKA, :KLIC) T
            INTO :IDKEY, :DEPTH, :ID_KAT_STROM
      DO
      BEGIN
        KLIC = IDKEY;
        SUSPEND;
      END
    END
  END
  ELSE
  BEGIN
    FOR SELECT S.ID
          FROM E_KAT_STROM S
          LEFT JOIN E_KATEGORIE K ON K.ID = S.ID_KATEGORIE
         WHERE S.ID_PARENT = :ID_PARENT
           AND S.ID <> S.ID_PARENT
         ORDER BY K.PORADI, K.NAZEV, S.ID
          INTO :UZEL
    DO
    BEGIN
      KLIC = KLIC + 1;
      IDKEY = KLIC;
      DEPTH = HLOUBKA;
      ID_KAT_STROM = UZEL;
      SUSPEND;
      FOR SELECT T.IDKEY, T.DEPTH, T.ID_KAT_STROM
            FROM P_GET_E_STROM_DEPTH(:UZEL, :HLOUBKA, :KLIC) T
            INTO :IDKEY, :DEPTH, :ID_KAT_STROM
      DO
      BEGIN
        KLIC = IDKEY;
        SUSPEND;
      END
    END
  END
END^

SET TERM ; ^

commit work;

/* ======================================================================
   Initial data
   ====================================================================== */

INSERT INTO CIS_AKT (ID, POPIS) VALUES (1, 'Aktualizace sortimentu');
INSERT INTO CIS_AKT (ID, POPIS) VALUES (2, 'Aktualizace nákupních cen');
INSERT INTO CIS_AKT (ID, POPIS) VALUES (3, 'Aktualizace statistik');
INSERT INTO CIS_AKT (ID, POPIS) VALUES (4, 'Aktualizace faktur');
INSERT INTO CIS_AKT (ID, POPIS) VALUES (5, 'Aktualizace rabatů');
INSERT INTO CIS_AKT (ID, POPIS) VALUES (6, 'Aktualizace objednaných položek');
INSERT INTO CIS_AKT (ID, POPIS) VALUES (7, 'Aktualizace kategorií');

commit work;

/* The default remote account, never updated yet (first run), and the
   default local user of it. The local user has no password: nobody can log
   in before a password has been set in the user accounts window, which
   the first run opens. */
INSERT INTO USER_REMOTE (ID, LOGIN, HESLO, FIRST_AKT, OP, VYCHOZI)
  VALUES (1, NULL, NULL, 0, 1, 1);
INSERT INTO USER_LOCAL (ID, LOGIN, HESLO, REMOTE_USER_ID, JMENO, PROCENTO, MIN_EXPIR, NEEVIDOVAT)
  VALUES (1, 'admin', NULL, 1, 'Správce', 0, 90, 0);
SET GENERATOR GEN_USER_REMOTE_ID TO 1;
SET GENERATOR GEN_USER_LOCAL_ID TO 1;

/* Filter field definitions. Set 1 is the catalog: its conditions are
   appended to the join condition of "from ZBOZI Z join CIS_DRUH cd on ...",
   so fields refer to the goods as Z. Set 2 is the invoices: conditions are
   appended to "where f.user_remote_id = ..." of "from FAKTURA F". */
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (1, 'Název', NULL, 'z.NAZEV', 'S', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (2, 'Doplňující název', NULL, 'z.NAZEV_DOPL', 'S', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (3, 'Kód', NULL, 'z.KOD_PRI', 'S', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (4, 'ID zboží', NULL, 'z.KOD_ZBO', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (5, 'Výrobce', NULL, 'z.KOD_VYR', 'LI',
          'select v.KOD_VYR kod, v.NAZEV popis from VYROBCE v order by v.NAZEV', NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (6, 'Druh', NULL, 'z.DRUH_ID', 'LI',
          'select d.ID kod, d.POPIS popis from V_CIS_DRUH d order by d.POPIS', NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (7, 'Zařazení v ceníku', NULL, 'z.KOD_CEN', 'LS',
          'select c.KOD_CEN kod, c.POPIS popis from CIS_CENIK c order by c.POPIS', NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (8, 'Typ objednávky', NULL, 'z.KOD_OBJTYP', 'LS',
          'select t.KOD_OBJTYP kod, t.TYPOBJ popis from CIS_OBJTYP t order by t.TYPOBJ', NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (9, 'Na objednávku', NULL,
          '(select co.NA_OBJEDNAVKU from CIS_OBJTYP co where co.KOD_OBJTYP=z.KOD_OBJTYP)',
          'B', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (10, 'Katalogová cena', NULL, 'z.CENA', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (11, 'Katalogová cena s DPH', NULL, 'z.CENA_DPH', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (12, 'Nákupní cena', 'Nákupní cena (%s)',
          '(select c.CENA from CENIK c where c.KOD_ZBO=z.KOD_ZBO and c.USER_REMOTE_ID=%s)',
          'N1',
          'select u.ID kod, coalesce(u.NAZEV, u.LOGIN, ''Účet č. '' || u.ID) popis from USER_REMOTE u order by 2',
          NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (13, 'Vlastní cena s DPH', NULL, 'z.CENA_DPH_OWN', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (14, 'Sazba DPH', NULL, 'z.KOD_DPH', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (15, 'Vlastní sazba DPH', NULL, 'z.KOD_DPH_ACTUAL', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (16, 'Volné množství', NULL, 'z.VOLNO', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (17, 'Skladem', NULL, 'z.SKLADEM', 'B', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (18, 'Rabat, akce', NULL, 'z.MA_RABAT', 'B', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (19, 'Aktualizovaná položka', NULL, 'z.ZMENENO', 'B', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (20, 'Oblíbené položky uživatele', NULL, 'fav.USER_LOCAL_ID', 'LI',
          'select u.ID kod, u.LOGIN popis from USER_LOCAL u order by u.LOGIN',
          'exists (select 1 from ZBOZI_FAV fav where fav.KOD_ZBO=z.KOD_ZBO and %s)');
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (21, 'Kategorie', NULL, 'ezk.ID_KAT_STROM', 'LI',
          'select s.ID kod, k.NAZEV popis from E_KAT_STROM s join E_KATEGORIE k on k.ID=s.ID_KATEGORIE order by k.NAZEV',
          'exists (select 1 from E_ZBOZI_KATEGORIE ezk where ezk.ID_ZBOZI=z.KOD_ZBO and %s)');
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (22, 'Balení', NULL, 'z.BALENI1', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (23, 'Má náhradu', NULL,
          '(select iif(count(*) > 0, 1, 0) from ZBOZI_NAHR zn where zn.KOD_ZBO=z.KOD_ZBO)',
          'B', NULL, NULL);

INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (101, 'Doklad', NULL, 'F.DOKLAD', 'S', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (102, 'Datum vystavení', NULL, 'F.DATUM_F', 'D', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (103, 'Datum splatnosti', NULL, 'F.DATUM_SPL', 'D', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (104, 'Datum úhrady', NULL, 'F.DATUM_ZAPL', 'D', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (105, 'Cena s DPH', NULL, 'F.SUMA_DPH', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (106, 'Uhrazeno', NULL, 'F.SUMA_UHR', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (107, 'Neuhrazeno', NULL, 'F.SUMA_DLUH', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (108, 'Dobropis', NULL, 'F.DOBROPIS', 'B', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (109, 'Dní po splatnosti', NULL, 'F.PSPL', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (110, 'Uhrazeno dní po splatnosti', NULL, 'F.PO_SPL_CALC', 'N', NULL, NULL);
INSERT INTO F_SET (ID, NAME, NAME_FRMT, FIELD, FTYP, LOOK_SQL, SUBQUERY)
  VALUES (111, 'Neuhrazená', NULL, '(case when F.SUMA_DPH - F.SUMA_UHR > 0.005 then 1 else 0 end)',
          'B', NULL, NULL);

INSERT INTO F_SET_SADA (ID_SET, SADA) SELECT ID, 1 FROM F_SET WHERE ID < 100;
INSERT INTO F_SET_SADA (ID_SET, SADA) SELECT ID, 2 FROM F_SET WHERE ID > 100;

commit work;

