
/* Favourites of a local user. Like CIS_DRUH, the catalog joins it without
   qualifying columns: no further columns here. */
CREATE TABLE ZBOZI_FAV (
  USER_LOCAL_ID INTEGER NOT NULL,
  KOD_ZBO       INTEGER NOT NULL,
  CONSTRAINT PK_ZBOZI_FAV PRIMARY KEY (USER_LOCAL_ID, KOD_ZBO),
  CONSTRAINT FK_ZBOZI_FAV_UL FOREIGN KEY (USER_LOCAL_ID) REFERENCES USER_LOCAL (ID)
    ON DELETE CASCADE
);

commit work;

/* ======================================================================
   Orders
   OBJEDNAVKA bookkeeping columns of this database:
   - ZMENENO   1 = something the supplier must learn changed since the last
               stored answer (items added, counts or registration flags
               changed, items removed, answer rows cancelled, note or the
               NEEVIDOVAT flag edited). Set by triggers, cleared by
               OBJ_ZBO_POST_DELETE when a new answer is stored. Read by
               TEST_OBJEDNAVAT.
   - PRESUNUTO 1 = MOVE_DLUHY_TO_NEW_OBJ has already run for this completed
               order, so that a repeated call cannot order the pieces twice.
   OBJ_ZBO bookkeeping column:
   - JEN_ODPOVED 1 = the item was created by OBJ_ZBO_REPLY_I only to carry
               answer rows of goods the customer did not order (typically
               goods given as discount). Such items are not sent, and are
               dropped with the answer they carry.
   ====================================================================== */

CREATE TABLE OBJEDNAVKA (
  ID             INTEGER NOT NULL,
  EL_N           INTEGER,
  EL_N_DLUH      INTEGER,
  USER_REMOTE_ID INTEGER NOT NULL,
  POZN           VARCHAR(100) COLLATE PXW_CSY,
  DOKONCENO      SMALLINT DEFAULT 0 NOT NULL,
  DTM            TIMESTAMP,
  NEEVIDOVAT     SMALLINT DEFAULT 0,
  ZMENENO        SMALLINT DEFAULT 0 NOT NULL,
  PRESUNUTO      SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_OBJEDNAVKA PRIMARY KEY (ID),
  CONSTRAINT FK_OBJEDNAVKA_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
);

CREATE TABLE OBJ_ZBO (
  ID          INTEGER NOT NULL,
  OBJ_ID      INTEGER NOT NULL,
  KOD_ZBO     INTEGER,
  POCET       INTEGER DEFAULT 0 NOT NULL,
  EVIDOVAT    SMALLINT DEFAULT 1 NOT NULL,
  CENA        DOUBLE PRECISION DEFAULT 0 NOT NULL,
  CENA_KS     DOUBLE PRECISION COMPUTED BY (POCET * CENA),
  JEN_ODPOVED SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_OBJ_ZBO PRIMARY KEY (ID),
  CONSTRAINT FK_OBJ_ZBO_OBJ FOREIGN KEY (OBJ_ID) REFERENCES OBJEDNAVKA (ID)
    ON DELETE CASCADE
);
/* One item per goods and order: OBJ_ZBO_IU merges into it. */
CREATE UNIQUE INDEX UX_OBJ_ZBO_OBJ_KOD ON OBJ_ZBO (OBJ_ID, KOD_ZBO);

/* The supplier's answer rows. ID is the supplier's row number, which is
   unique within an item (it is the key together with the item). */
CREATE TABLE OBJ_ZBO_REPLY (
  ID         INTEGER NOT NULL,
  OBJ_ZBO_ID INTEGER NOT NULL,
  POCET      INTEGER,
  SARZE      CHAR(10),
  EXPIRACE   TIMESTAMP,
  DLUH       SMALLINT DEFAULT 0,
  RABAT      SMALLINT DEFAULT 0,
  ZRUSIT     SMALLINT DEFAULT 0,
  CONSTRAINT PK_OBJ_ZBO_REPLY PRIMARY KEY (OBJ_ZBO_ID, ID),
  CONSTRAINT FK_OBJ_ZBO_REPLY_OZ FOREIGN KEY (OBJ_ZBO_ID) REFERENCES OBJ_ZBO (ID)
    ON DELETE CASCADE
);
CREATE INDEX IX_OBJ_ZBO_REPLY_ID ON OBJ_ZBO_REPLY (ID);

/* Items the supplier keeps on record for the account, replaced as a whole. */
CREATE TABLE EVID_POL (
  ID             INTEGER,
  USER_REMOTE_ID INTEGER NOT NULL,
  KOD_ZBO        INTEGER,
  POCET          INTEGER,
  SARZE          CHAR(10),
  EXPIRACE       TIMESTAMP,
  DATUM_OBJ      TIMESTAMP,
  EL_N           INTEGER,
  RABAT          SMALLINT DEFAULT 0 NOT NULL,
  DLUH           SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT FK_EVID_POL_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);

commit work;

/* ======================================================================
   Invoices and statistics
   FAKTURA computed columns:
   - SUMA_DLUH   the unpaid rest, SUMA_DPH - SUMA_UHR.
   - PSPL        whole calendar days past the due date of an invoice that is
                 not settled (rest above half a cent), 0 otherwise and 0
                 while not yet due. Credit notes (negative rest) are never
                 past due.
   - PO_SPL_CALC days after the due date on which the invoice was settled:
                 for a settled invoice the calendar days from DATUM_SPL to
                 DATUM_ZAPL (0 when paid in time or without a payment date),
                 for an unsettled one the days past due so far (as PSPL).
   ====================================================================== */

CREATE TABLE FAKTURA (
  ID_FAKTURA     INTEGER NOT NULL,
  DOKLAD         CHAR(20) NOT NULL,
  DATUM_F        TIMESTAMP NOT NULL,
  DATUM_SPL      TIMESTAMP NOT NULL,
  DATUM_ZAPL     TIMESTAMP,
  SUMA_DPH       DOUBLE PRECISION NOT NULL,
  SUMA_UHR       DOUBLE PRECISION NOT NULL,
  DOBROPIS       SMALLINT DEFAULT 0 NOT NULL,
  USER_REMOTE_ID INTEGER NOT NULL,
  SUMA_DLUH      DOUBLE PRECISION COMPUTED BY (SUMA_DPH - SUMA_UHR),
  PSPL           INTEGER COMPUTED BY (
                   CAST(IIF(SUMA_DPH - SUMA_UHR > 0.005
                            AND DATEDIFF(DAY FROM DATUM_SPL TO CAST('today' AS TIMESTAMP)) > 0,
                            DATEDIFF(DAY FROM DATUM_SPL TO CAST('today' AS TIMESTAMP)),
                            0) AS INTEGER)),
  PO_SPL_CALC    INTEGER COMPUTED BY (
                   CAST(IIF(SUMA_DPH - SUMA_UHR > 0.005,
                            IIF(DATEDIFF(DAY FROM DATUM_SPL TO CAST('today' AS TIMESTAMP)) > 0,
                                DATEDIFF(DAY FROM DATUM_SPL TO CAST('today' AS TIMESTAMP)), 0),
                            IIF(DATUM_ZAPL IS NOT NULL
                                AND DATEDIFF(DAY FROM DATUM_SPL TO DATUM_ZAPL) > 0,
                                DATEDIFF(DAY FROM DATUM_SPL TO DATUM_ZAPL), 0)) AS INTEGER)),
  CONSTRAINT PK_FAKTURA PRIMARY KEY (ID_FAKTURA, USER_REMOTE_ID),
  CONSTRAINT FK_FAKTURA_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);
CREATE DESCENDING INDEX IX_FAKTURA_DATUM_F ON FAKTURA (DATUM_F);

CREATE TABLE STAT_OBRAT (
  USER_REMOTE_ID INTEGER NOT NULL,
  ROK            SMALLINT NOT NULL,
  MESIC          SMALLINT NOT NULL,
  POC_DODAVEK    INTEGER,
  POC_FAK        INTEGER,
  SUMA           DOUBLE PRECISION,
  SUMA_DPH       DOUBLE PRECISION,
  SUMA_DPH_EL    DOUBLE PRECISION,
  SUMA_ZAKL      DOUBLE PRECISION,
  CONSTRAINT PK_STAT_OBRAT PRIMARY KEY (USER_REMOTE_ID, ROK, MESIC),
  CONSTRAINT FK_STAT_OBRAT_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);

CREATE TABLE STAT_SORTIMENT (
  USER_REMOTE_ID INTEGER NOT NULL,
  ROK            SMALLINT NOT NULL,
  MESIC          SMALLINT NOT NULL,
  CELK_POL       INTEGER,
  CELK_ZBO       INTEGER,
  CONSTRAINT PK_STAT_SORTIMENT PRIMARY KEY (USER_REMOTE_ID, ROK, MESIC),
  CONSTRAINT FK_STAT_SORTIMENT_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);

CREATE TABLE STAT_SORT_ZBO (
  USER_REMOTE_ID INTEGER NOT NULL,
  ROK            SMALLINT NOT NULL,
  MESIC          SMALLINT NOT NULL,
  KOD_ZBO        INTEGER NOT NULL,
  POC_KS         INTEGER,
  POCET_AJ       DOUBLE PRECISION,
  CENA_DPH       DOUBLE PRECISION,
  CONSTRAINT PK_STAT_SORT_ZBO PRIMARY KEY (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO),
  CONSTRAINT FK_STAT_SORT_ZBO_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);
CREATE INDEX IX_STAT_SORT_ZBO_KOD_ZBO ON STAT_SORT_ZBO (KOD_ZBO);

CREATE TABLE STAT_SORT_VYR (
  USER_REMOTE_ID INTEGER NOT NULL,
  ROK            SMALLINT NOT NULL,
  MESIC          SMALLINT NOT NULL,
  KOD_VYR        INTEGER NOT NULL,
  SUMA_DPH       DOUBLE PRECISION,
  CONSTRAINT PK_STAT_SORT_VYR PRIMARY KEY (USER_REMOTE_ID, ROK, MESIC, KOD_VYR),
  CONSTRAINT FK_STAT_SORT_VYR_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);

CREATE TABLE STAT_SORT_CEN (
  USER_REMOTE_ID INTEGER NOT NULL,
  ROK            SMALLINT NOT NULL,
  MESIC          SMALLINT NOT NULL,
  KOD_CEN        CHAR(3) NOT NULL,
  SUMA_DPH       DOUBLE PRECISION,
  CONSTRAINT PK_STAT_SORT_CEN PRIMARY KEY (USER_REMOTE_ID, ROK, MESIC, KOD_CEN),
  CONSTRAINT FK_STAT_SORT_CEN_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);

/* ======================================================================
   Filter definitions and saved filters
   F_SET       field definitions: NAME shown to the user, NAME_FRMT and FIELD
               formats with one %s for type N1, FIELD the SQL expression,
               FTYP the type code (N, N1, D, LI, LS, S, B), LOOK_SQL a query
               with columns KOD and POPIS, SUBQUERY a format with one %s that
               wraps the condition.
   F_SET_SADA  which definitions belong to which set (1 catalog, 2 invoices).
   F_SAVES     saved filters of a local user, F_SAVE their conditions.
   Deleting a saved filter removes its conditions, deleting a local user
   removes his saved filters and favourites.
   ====================================================================== */

CREATE TABLE F_SET (
  ID        INTEGER NOT NULL,
  NAME      VARCHAR(100) COLLATE PXW_CSY,
  NAME_FRMT VARCHAR(100),
  FIELD     VARCHAR(100),
  FTYP      VARCHAR(2),
  LOOK_SQL  VARCHAR(1000),
  SUBQUERY  VARCHAR(255),
  CONSTRAINT PK_F_SET PRIMARY KEY (ID)
);

CREATE TABLE F_SET_SADA (
  ID_SET INTEGER NOT NULL,
  SADA   SMALLINT NOT NULL,
  CONSTRAINT PK_F_SET_SADA PRIMARY KEY (ID_SET, SADA),
  CONSTRAINT FK_F_SET_SADA_SET FOREIGN KEY (ID_SET) REFERENCES F_SET (ID)
    ON DELETE CASCADE
);

CREATE TABLE F_SAVES (
  ID       INTEGER NOT NULL,
  KOD_UZIV INTEGER,
  NAME     VARCHAR(50) COLLATE PXW_CSY,
  SADA     SMALLINT,
  CONSTRAINT PK_F_SAVES PRIMARY KEY (ID),
  CONSTRAINT FK_F_SAVES_UL FOREIGN KEY (KOD_UZIV) REFERENCES USER_LOCAL (ID)
    ON DELETE CASCADE
);
CREATE INDEX IX_F_SAVES_UZIV ON F_SAVES (KOD_UZIV, SADA, NAME);

CREATE TABLE F_SAVE (
  ID_SAVES   INTEGER NOT NULL,
  ID_SET     INTEGER,
  VAL        VARCHAR(255),
  VAL_NAME   VARCHAR(255),
  FIELD_NAME VARCHAR(255),
  NAME       VARCHAR(255),
  OP         SMALLINT,
  AND_OR     SMALLINT,
  CONSTRAINT FK_F_SAVE_SAVES FOREIGN KEY (ID_SAVES) REFERENCES F_SAVES (ID)
    ON DELETE CASCADE
);

commit work;

/* ======================================================================
   View and functions
   ====================================================================== */

/* Description of a kind: the non-empty descriptions of its four components
   in the order DZ1 to DZ4, separated by one blank, at most 83 characters. */
CREATE VIEW V_CIS_DRUH (ID, POPIS) AS
SELECT D.ID,
       CAST(SUBSTRING(TRIM(
              COALESCE(TRIM(Z1.POPIS), '')
           || IIF(COALESCE(TRIM(Z2.POPIS), '') = '', '', ' ' || TRIM(Z2.POPIS))
           || IIF(COALESCE(TRIM(Z3.POPIS), '') = '', '', ' ' || TRIM(Z3.POPIS))
           || IIF(COALESCE(TRIM(Z4.POPIS), '') = '', '', ' ' || TRIM(Z4.POPIS)))
            FROM 1 FOR 83) AS VARCHAR(83) CHARACTER SET WIN1250) COLLATE PXW_CSY
  FROM CIS_DRUH D
  LEFT JOIN CIS_DZ Z1 ON Z1.ID = D.DZ1_ID
  LEFT JOIN CIS_DZ Z2 ON Z2.ID = D.DZ2_ID
  LEFT JOIN CIS_DZ Z3 ON Z3.ID = D.DZ3_ID
  LEFT JOIN CIS_DZ Z4 ON Z4.ID = D.DZ4_ID;

SET TERM ^ ;

/* invl(value, default): default when value is null, else value. Used for
   counts (invl(cast(sum(...) as integer), 0)) and for days to the nearest
   expiry (default 999999). Double precision holds every integer exactly. */
CREATE FUNCTION INVL (HODNOTA DOUBLE PRECISION, VYCHOZI DOUBLE PRECISION)
RETURNS DOUBLE PRECISION
AS
BEGIN
  RETURN COALESCE(HODNOTA, VYCHOZI);
END^

/* A date as dd.mm.yyyy, for texts built in the database. */
CREATE FUNCTION DATUM_TEXT (DATUM TIMESTAMP)
RETURNS VARCHAR(10)
AS
BEGIN
  IF (DATUM IS NULL) THEN
    RETURN NULL;
  RETURN LPAD(EXTRACT(DAY FROM DATUM), 2, '0') || '.'
      || LPAD(EXTRACT(MONTH FROM DATUM), 2, '0') || '.'
      || EXTRACT(YEAR FROM DATUM);
END^

SET TERM ; ^

commit work;

/* ======================================================================
   Triggers
   ====================================================================== */

SET TERM ^ ;

/* Price with VAT and the customer's own VAT rate. */
CREATE TRIGGER ZBOZI_BIU FOR ZBOZI
ACTIVE BEFORE INSERT OR UPDATE POSITION 0
AS
BEGIN
  IF (INSERTING) THEN
    NEW.KOD_DPH_ACTUAL = COALESCE(NEW.KOD_DPH_ACTUAL, NEW.KOD_DPH);
  ELSE
  BEGIN
    IF (NEW.KOD_DPH_ACTUAL IS NULL) THEN
      NEW.KOD_DPH_ACTUAL = NEW.KOD_DPH;
    ELSE IF (NEW.KOD_DPH IS DISTINCT FROM OLD.KOD_DPH
             AND OLD.KOD_DPH_ACTUAL IS NOT DISTINCT FROM OLD.KOD_DPH
             AND NEW.KOD_DPH_ACTUAL IS NOT DISTINCT FROM OLD.KOD_DPH_ACTUAL) THEN
      NEW.KOD_DPH_ACTUAL = NEW.KOD_DPH;
  END
  NEW.CENA_DPH = NEW.CENA * (1 + NEW.KOD_DPH / 100);
END^
