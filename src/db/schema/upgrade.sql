/*
  Built-in upgrade script of the local database.

  Conventions
  - The local database uses SQL dialect 1 and the default character set WIN1250.
    In dialect 1 a DATE column holds date and time (the type is reported as
    TIMESTAMP, both keywords mean the same type here, this script writes
    TIMESTAMP), a double-quoted text is a string literal, integer division is
    fractional, 'now' is the current date and time, 'today' the current date at
    midnight, and date minus date gives (fractional) days. There is no 64-bit
    integer, money and amounts are DOUBLE PRECISION.
  - The script is divided into sections. Each section starts with a marker line
    holding the section's version number (major * 10000 + minor * 100 + release)
    and contains the statements that bring a database of the previous section's
    version to its own. The program runs every section whose number is above the
    version recorded in VERSIONS and then records its own version itself, so no
    section inserts into VERSIONS.
  - Every statement ends with a semicolon. Bodies of procedures, triggers,
    functions and execute blocks are enclosed in a terminator switch to the
    caret and back, exactly as isql expects. A COMMIT WORK statement follows
    every group of definitions before later statements use its objects.
  - Comments are block comments or double-dash line comments. Comments never
    contain the statement terminator, so that the text can be split at it.
  - Text that the user sees and sorts uses the Czech collation PXW_CSY.
  - Flags are SMALLINT columns holding 0 or 1.
  - Writing procedures are named after their table with the suffix _IU (insert
    or update by key), _I (insert), _U (update) or _D (delete by key). Callers
    set parameters by name, so parameter names are part of the interface.
*/

/*ver__[90000]*/

/* ======================================================================
   Exceptions and generators
   ====================================================================== */

CREATE EXCEPTION E_VYCHOZI_UZIVATEL 'Nelze smazat výchozího uživatele!';

CREATE GENERATOR GEN_USER_REMOTE_ID;
CREATE GENERATOR GEN_USER_LOCAL_ID;
CREATE GENERATOR GEN_OBJEDNAVKA_ID;
CREATE GENERATOR GEN_OBJ_ZBO_ID;
CREATE GENERATOR GEN_F_SAVES_ID;

commit work;

/* ======================================================================
   Bookkeeping
   ====================================================================== */

/* One row per applied schema version, written by the program after a run. */
CREATE TABLE VERSIONS (
  VER   INTEGER NOT NULL,
  DATUM TIMESTAMP
);

/* Kinds of updates: 1 catalog, 2 purchase prices, 3 statistics, 4 invoices,
   5 discounts, 6 ordered items, 7 categories. POPIS is the text shown in the
   information panel (GET_DATUMY). */
CREATE TABLE CIS_AKT (
  ID    INTEGER NOT NULL,
  POPIS VARCHAR(40) COLLATE PXW_CSY,
  CONSTRAINT PK_CIS_AKT PRIMARY KEY (ID)
);

/* ======================================================================
   Catalog code lists
   ====================================================================== */

CREATE TABLE CIS_CENIK (
  KOD_CEN CHAR(3) NOT NULL,
  POPIS   VARCHAR(50) COLLATE PXW_CSY,
  CONSTRAINT PK_CIS_CENIK PRIMARY KEY (KOD_CEN)
);

/* Kind components. The four descriptions of a kind make up V_CIS_DRUH.POPIS. */
CREATE TABLE CIS_DZ (
  ID      INTEGER NOT NULL,
  POPIS   VARCHAR(40) COLLATE PXW_CSY,
  SKUPINA INTEGER,
  PORADI  INTEGER,
  CONSTRAINT PK_CIS_DZ PRIMARY KEY (ID)
);

/* Kinds of goods. The catalog joins this table to ZBOZI without qualifying
   the goods columns, so it must never get a column named like one of ZBOZI. */
CREATE TABLE CIS_DRUH (
  ID     INTEGER NOT NULL,
  DZ1_ID INTEGER,
  DZ2_ID INTEGER,
  DZ3_ID INTEGER,
  DZ4_ID INTEGER,
  CONSTRAINT PK_CIS_DRUH PRIMARY KEY (ID)
);

/* Order types. NA_OBJEDNAVKU is derived from TYPOBJ by CIS_OBJTYP_IU. */
CREATE TABLE CIS_OBJTYP (
  KOD_OBJTYP    CHAR(2) NOT NULL,
  TYPOBJ        VARCHAR(40) COLLATE PXW_CSY,
  NA_OBJEDNAVKU SMALLINT DEFAULT 0 NOT NULL,
  CONSTRAINT PK_CIS_OBJTYP PRIMARY KEY (KOD_OBJTYP)
);

CREATE TABLE VYROBCE (
  KOD_VYR INTEGER NOT NULL,
  NAZEV   VARCHAR(40) COLLATE PXW_CSY,
  AKTIVA  SMALLINT DEFAULT 1,
  CONSTRAINT PK_VYROBCE PRIMARY KEY (KOD_VYR)
);

CREATE TABLE E_KATEGORIE (
  ID     INTEGER NOT NULL,
  NAZEV  VARCHAR(50) COLLATE PXW_CSY,
  PORADI INTEGER,
  CONSTRAINT PK_E_KATEGORIE PRIMARY KEY (ID)
);

/* Nodes of the category tree. A node whose parent is null, 0, itself or a
   node that does not exist is shown at the top level. */
CREATE TABLE E_KAT_STROM (
  ID           INTEGER NOT NULL,
  ID_PARENT    INTEGER,
  ID_KATEGORIE INTEGER,
  CONSTRAINT PK_E_KAT_STROM PRIMARY KEY (ID)
);
CREATE INDEX IX_E_KAT_STROM_PARENT ON E_KAT_STROM (ID_PARENT);

/* Goods placed in tree nodes. The key is the distributor's text key. */
CREATE TABLE E_ZBOZI_KATEGORIE (
  ID           VARCHAR(40) NOT NULL,
  ID_ZBOZI     INTEGER,
  ID_KAT_STROM INTEGER,
  CONSTRAINT PK_E_ZBOZI_KATEGORIE PRIMARY KEY (ID)
);
CREATE INDEX IX_E_ZBOZI_KATEGORIE_STROM ON E_ZBOZI_KATEGORIE (ID_KAT_STROM);
CREATE INDEX IX_E_ZBOZI_KATEGORIE_ZBOZI ON E_ZBOZI_KATEGORIE (ID_ZBOZI);

CREATE TABLE ZBOZI_NAHR (
  ID           INTEGER NOT NULL,
  KOD_ZBO      INTEGER,
  KOD_ZBO_NAHR INTEGER,
  POZNAMKA     VARCHAR(255) COLLATE PXW_CSY,
  CONSTRAINT PK_ZBOZI_NAHR PRIMARY KEY (ID)
);
CREATE INDEX IX_ZBOZI_NAHR_KOD_ZBO ON ZBOZI_NAHR (KOD_ZBO);
CREATE INDEX IX_ZBOZI_NAHR_NAHR ON ZBOZI_NAHR (KOD_ZBO_NAHR);

/* ======================================================================
   Discount actions
   The discount update deletes every R_RABAT row and inserts all three tables
   again, so R_ZA and R_CO rows go away with their action (cascade).
   ====================================================================== */

CREATE TABLE R_RABAT (
  ID       INTEGER NOT NULL,
  POPIS    VARCHAR(100) COLLATE PXW_CSY,
  DATUM_OD TIMESTAMP NOT NULL,
  DATUM_DO TIMESTAMP NOT NULL,
  ZA_POCET INTEGER,
  CONSTRAINT PK_R_RABAT PRIMARY KEY (ID)
);

CREATE TABLE R_ZA (
  ID       INTEGER NOT NULL,
  ID_RABAT INTEGER,
  KOD_ZBO  INTEGER,
  KOEF     DOUBLE PRECISION,
  CONSTRAINT PK_R_ZA PRIMARY KEY (ID),
  CONSTRAINT FK_R_ZA_RABAT FOREIGN KEY (ID_RABAT) REFERENCES R_RABAT (ID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IX_R_ZA_KOD_ZBO ON R_ZA (KOD_ZBO);

CREATE TABLE R_CO (
  ID       INTEGER NOT NULL,
  ID_RABAT INTEGER,
  KOD_ZBO  INTEGER,
  POCET    INTEGER,
  INFO     VARCHAR(255) COLLATE PXW_CSY,
  CONSTRAINT PK_R_CO PRIMARY KEY (ID),
  CONSTRAINT FK_R_CO_RABAT FOREIGN KEY (ID_RABAT) REFERENCES R_RABAT (ID)
    ON DELETE CASCADE ON UPDATE CASCADE
);
CREATE INDEX IX_R_CO_KOD_ZBO ON R_CO (KOD_ZBO);

commit work;

/* ======================================================================
   Goods
   The catalog tables carry no foreign keys: the catalog update writes goods
   before it deletes code list entries, and the server decides what exists.
   - CENA_DPH      stored, kept by trigger ZBOZI_BIU: CENA * (1 + KOD_DPH / 100).
   - KOD_DPH_ACTUAL starts equal to KOD_DPH. The user may change it. A later
                   change of KOD_DPH carries it along only while the user has
                   not changed it (it still equals the old KOD_DPH).
   - SKLADEM       computed: 1 exactly when VOLNO > 0.
   - MA_RABAT      computed: 1 when the goods count towards (R_ZA) a discount
                   action valid today (DATUM_OD <= today <= DATUM_DO, today
                   being the current date at midnight, as the goods detail
                   marks current actions). Depends on the date, so it cannot
                   be stored. Filtering and sorting by it work, unindexed.
   - ZMENENO       1 = written by the latest catalog update (ZBOZI_IU).
   ====================================================================== */

CREATE TABLE ZBOZI (
  KOD_ZBO        INTEGER NOT NULL,
  NAZEV          VARCHAR(54) COLLATE PXW_CSY,
  NAZEV_DOPL     VARCHAR(30) COLLATE PXW_CSY,
  KOD_VYR        INTEGER NOT NULL,
  KOD_OBJTYP     CHAR(2),
  DRUH_ID        INTEGER,
  KOD_CEN        CHAR(3) NOT NULL,
  KOD_CSK        CHAR(2) NOT NULL,
  BALENI1        INTEGER,
  AKTIVA         SMALLINT DEFAULT 1 NOT NULL,
  VOLNE          SMALLINT DEFAULT 0 NOT NULL,
  VOLNO          INTEGER DEFAULT 0 NOT NULL,
  CENA           DOUBLE PRECISION DEFAULT 0 NOT NULL,
  KOD_DPH        SMALLINT DEFAULT 0 NOT NULL,
  KOD_DPH_ACTUAL SMALLINT NOT NULL,
  CENA_DPH       DOUBLE PRECISION,
  CENA_DPH_OWN   DOUBLE PRECISION,
  MA_RABAT       SMALLINT COMPUTED BY (
                   IIF(EXISTS(SELECT 1
                                FROM R_ZA RZ
                                JOIN R_RABAT RR ON RR.ID = RZ.ID_RABAT
                               WHERE RZ.KOD_ZBO = ZBOZI.KOD_ZBO
                                 AND RR.DATUM_OD <= CAST('today' AS TIMESTAMP)
                                 AND RR.DATUM_DO >= CAST('today' AS TIMESTAMP)),
                       1, 0)),
  SKLADEM        SMALLINT COMPUTED BY (IIF(VOLNO > 0, 1, 0)),
  ZMENENO        SMALLINT DEFAULT 0 NOT NULL,
  ZMENENO_VOLNO  SMALLINT DEFAULT 0,
  KOD_PRI        VARCHAR(40) COLLATE PXW_CSY,
  FOTO           BLOB SUB_TYPE 0 SEGMENT SIZE 4096,
  CONSTRAINT PK_ZBOZI PRIMARY KEY (KOD_ZBO)
);
CREATE INDEX IX_ZBOZI_NAZEV ON ZBOZI (NAZEV);
CREATE INDEX IX_ZBOZI_KOD_VYR ON ZBOZI (KOD_VYR);
CREATE INDEX IX_ZBOZI_DRUH_ID ON ZBOZI (DRUH_ID);
CREATE INDEX IX_ZBOZI_KOD_PRI ON ZBOZI (KOD_PRI);
CREATE INDEX IX_ZBOZI_KOD_CEN ON ZBOZI (KOD_CEN);

commit work;

/* ======================================================================
   Accounts, users, personal data
   Deleting a remote account:
   - refused while it has local users or orders (foreign keys without
     cascade: both are the customer's own work and cannot be fetched again),
   - removes its update bookkeeping, purchase prices, invoices, statistics and
     ordered items (cascade: all of them are downloaded from the server).
   The default account (VYCHOZI = 1) and the local user with ID 1 cannot be
   deleted at all (exception E_VYCHOZI_UZIVATEL).
   ====================================================================== */

CREATE TABLE USER_REMOTE (
  ID            INTEGER NOT NULL,
  LOGIN         VARCHAR(50),
  HESLO         VARCHAR(255),   /* encrypted by the program, see the program's secrets module */
  FIRST_AKT     SMALLINT DEFAULT 0 NOT NULL,
  OP            SMALLINT DEFAULT 1,
  NAZEV         VARCHAR(150) COLLATE PXW_CSY,
  MESTO         VARCHAR(60) COLLATE PXW_CSY,
  ULICE         VARCHAR(150) COLLATE PXW_CSY,
  PSC           VARCHAR(15),
  TEL1          VARCHAR(50),
  EMAIL         VARCHAR(150),
  REMOTE_SERVER VARCHAR(100),
  REMOTE_PORT   INTEGER,
  VYCHOZI       SMALLINT DEFAULT 0 NOT NULL,
  VIP_IN        INTEGER,
  VIP_OUT       INTEGER,
  VIP_CHANGE    INTEGER,
  VIP_FREE      INTEGER COMPUTED BY (
                  COALESCE(VIP_IN, 0) - COALESCE(VIP_OUT, 0) - COALESCE(VIP_CHANGE, 0)),
  ONLINE_URL    VARCHAR(255),
  CONSTRAINT PK_USER_REMOTE PRIMARY KEY (ID)
);

/* HESLO holds the libsodium crypto_pwhash_str string of the password. The
   program verifies the entered password against it and then passes the
   stored string to LOGIN. Logins are unique and compared exactly. */
CREATE TABLE USER_LOCAL (
  ID             INTEGER NOT NULL,
  LOGIN          VARCHAR(50),
  HESLO          VARCHAR(255),
  REMOTE_USER_ID INTEGER NOT NULL,
  JMENO          VARCHAR(60) COLLATE PXW_CSY,
  PROCENTO       DOUBLE PRECISION DEFAULT 0,
  MIN_EXPIR      INTEGER DEFAULT 90,
  NEEVIDOVAT     SMALLINT DEFAULT 0,
  CONSTRAINT PK_USER_LOCAL PRIMARY KEY (ID),
  CONSTRAINT UQ_USER_LOCAL_LOGIN UNIQUE (LOGIN),
  CONSTRAINT FK_USER_LOCAL_REMOTE FOREIGN KEY (REMOTE_USER_ID) REFERENCES USER_REMOTE (ID)
);

/* One row per account and kind of update, created with the account. */
CREATE TABLE AKTUALIZACE (
  ID_CIS_AKT   INTEGER NOT NULL,
  ID_UR        INTEGER NOT NULL,
  DATUM_LOCAL  TIMESTAMP,
  DATUM_REMOTE TIMESTAMP,
  CONSTRAINT PK_AKTUALIZACE PRIMARY KEY (ID_UR, ID_CIS_AKT),
  CONSTRAINT FK_AKTUALIZACE_UR FOREIGN KEY (ID_UR) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE,
  CONSTRAINT FK_AKTUALIZACE_AKT FOREIGN KEY (ID_CIS_AKT) REFERENCES CIS_AKT (ID)
);

/* Purchase prices, at most one per goods and account. */
CREATE TABLE CENIK (
  KOD_ZBO        INTEGER NOT NULL,
  USER_REMOTE_ID INTEGER NOT NULL,
  CENA           DOUBLE PRECISION,
  CONSTRAINT PK_CENIK PRIMARY KEY (KOD_ZBO, USER_REMOTE_ID),
  CONSTRAINT FK_CENIK_UR FOREIGN KEY (USER_REMOTE_ID) REFERENCES USER_REMOTE (ID)
    ON DELETE CASCADE
);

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

/* New remote account: key from the generator, initial flags. */
CREATE TRIGGER USER_REMOTE_BI FOR USER_REMOTE
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_USER_REMOTE_ID, 1);
  NEW.FIRST_AKT = COALESCE(NEW.FIRST_AKT, 0);
  NEW.VYCHOZI = COALESCE(NEW.VYCHOZI, 0);
  NEW.OP = COALESCE(NEW.OP, 1);
END^

/* Every account has one AKTUALIZACE row per kind of update from its start. */
CREATE TRIGGER USER_REMOTE_AI FOR USER_REMOTE
ACTIVE AFTER INSERT POSITION 0
AS
BEGIN
  INSERT INTO AKTUALIZACE (ID_CIS_AKT, ID_UR, DATUM_LOCAL, DATUM_REMOTE)
    SELECT C.ID, NEW.ID, NULL, NULL
      FROM CIS_AKT C
     WHERE NOT EXISTS (SELECT 1 FROM AKTUALIZACE A
                        WHERE A.ID_UR = NEW.ID AND A.ID_CIS_AKT = C.ID);
END^

CREATE TRIGGER USER_REMOTE_BD FOR USER_REMOTE
ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  IF (OLD.VYCHOZI = 1) THEN
    EXCEPTION E_VYCHOZI_UZIVATEL;
END^

CREATE TRIGGER USER_LOCAL_BI FOR USER_LOCAL
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_USER_LOCAL_ID, 1);
  NEW.PROCENTO = COALESCE(NEW.PROCENTO, 0);
  NEW.MIN_EXPIR = COALESCE(NEW.MIN_EXPIR, 90);
  NEW.NEEVIDOVAT = COALESCE(NEW.NEEVIDOVAT, 0);
END^

CREATE TRIGGER USER_LOCAL_BD FOR USER_LOCAL
ACTIVE BEFORE DELETE POSITION 0
AS
BEGIN
  IF (OLD.ID = 1) THEN
    EXCEPTION E_VYCHOZI_UZIVATEL;
END^

/* New order: key, date of the order, initial state. */
CREATE TRIGGER OBJEDNAVKA_BI FOR OBJEDNAVKA
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_OBJEDNAVKA_ID, 1);
  IF (NEW.DTM IS NULL) THEN
    NEW.DTM = 'now';
  NEW.DOKONCENO = COALESCE(NEW.DOKONCENO, 0);
  NEW.NEEVIDOVAT = COALESCE(NEW.NEEVIDOVAT, 0);
  NEW.ZMENENO = COALESCE(NEW.ZMENENO, 0);
  NEW.PRESUNUTO = COALESCE(NEW.PRESUNUTO, 0);
END^

/* The note and the registration flag travel with the order: editing them is
   a change the supplier must learn. */
CREATE TRIGGER OBJEDNAVKA_BU FOR OBJEDNAVKA
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  IF (NEW.POZN IS DISTINCT FROM OLD.POZN
      OR NEW.NEEVIDOVAT IS DISTINCT FROM OLD.NEEVIDOVAT) THEN
    NEW.ZMENENO = 1;
END^

CREATE TRIGGER OBJ_ZBO_BI FOR OBJ_ZBO
ACTIVE BEFORE INSERT POSITION 0
AS
BEGIN
  IF (NEW.ID IS NULL) THEN
    NEW.ID = GEN_ID(GEN_OBJ_ZBO_ID, 1);
  NEW.JEN_ODPOVED = COALESCE(NEW.JEN_ODPOVED, 0);
END^

/* Any change of an ordered item marks the order changed. Items that only
   carry answer rows (JEN_ODPOVED = 1) are written by the answer itself and
   do not count. */
CREATE TRIGGER OBJ_ZBO_AIUD FOR OBJ_ZBO
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.JEN_ODPOVED = 0) THEN
      UPDATE OBJEDNAVKA SET ZMENENO = 1 WHERE ID = NEW.OBJ_ID AND ZMENENO = 0;
  END
  ELSE IF (UPDATING) THEN
  BEGIN
    IF (NEW.JEN_ODPOVED = 0
        AND (NEW.POCET IS DISTINCT FROM OLD.POCET
             OR NEW.EVIDOVAT IS DISTINCT FROM OLD.EVIDOVAT
             OR NEW.KOD_ZBO IS DISTINCT FROM OLD.KOD_ZBO
             OR OLD.JEN_ODPOVED <> 0)) THEN
      UPDATE OBJEDNAVKA SET ZMENENO = 1 WHERE ID = NEW.OBJ_ID AND ZMENENO = 0;
  END
  ELSE
  BEGIN
    IF (OLD.JEN_ODPOVED = 0) THEN
      UPDATE OBJEDNAVKA SET ZMENENO = 1 WHERE ID = OLD.OBJ_ID AND ZMENENO = 0;
  END
END^

/* A cancelled answer row is reported with the next send. */
CREATE TRIGGER OBJ_ZBO_REPLY_AU FOR OBJ_ZBO_REPLY
ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF (NEW.ZRUSIT = 1 AND OLD.ZRUSIT IS DISTINCT FROM 1) THEN
    UPDATE OBJEDNAVKA O SET O.ZMENENO = 1
     WHERE O.ID = (SELECT OZ.OBJ_ID FROM OBJ_ZBO OZ WHERE OZ.ID = NEW.OBJ_ZBO_ID)
       AND O.ZMENENO = 0;
END^

SET TERM ; ^

commit work;

/* ======================================================================
   Procedures: update bookkeeping, code lists, catalog
   ====================================================================== */

SET TERM ^ ;

/* Server date of the last stored update of a kind, null when none. */
CREATE PROCEDURE GET_AKTUALIZACE_ID (ID_UR INTEGER, ID_CIS_AKT INTEGER)
RETURNS (DATUM_REMOTE TIMESTAMP)
AS
BEGIN
  DATUM_REMOTE = NULL;
  SELECT A.DATUM_REMOTE FROM AKTUALIZACE A
   WHERE A.ID_UR = :ID_UR AND A.ID_CIS_AKT = :ID_CIS_AKT
    INTO :DATUM_REMOTE;
END^

CREATE PROCEDURE CIS_CENIK_IU (KOD_CEN CHAR(3), POPIS VARCHAR(50))
AS
BEGIN
  UPDATE OR INSERT INTO CIS_CENIK (KOD_CEN, POPIS)
    VALUES (:KOD_CEN, :POPIS) MATCHING (KOD_CEN);
END^

CREATE PROCEDURE CIS_CENIK_D (KOD_CEN CHAR(3))
AS
BEGIN
  DELETE FROM CIS_CENIK WHERE KOD_CEN = :KOD_CEN;
END^

CREATE PROCEDURE CIS_DZ_IU (ID INTEGER, POPIS VARCHAR(40), SKUPINA INTEGER, PORADI INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO CIS_DZ (ID, POPIS, SKUPINA, PORADI)
    VALUES (:ID, :POPIS, :SKUPINA, :PORADI) MATCHING (ID);
END^

CREATE PROCEDURE CIS_DZ_D (ID INTEGER)
AS
BEGIN
  DELETE FROM CIS_DZ WHERE ID = :ID;
END^

CREATE PROCEDURE CIS_DRUH_IU (ID INTEGER, DZ1_ID INTEGER, DZ2_ID INTEGER,
                              DZ3_ID INTEGER, DZ4_ID INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO CIS_DRUH (ID, DZ1_ID, DZ2_ID, DZ3_ID, DZ4_ID)
    VALUES (:ID, :DZ1_ID, :DZ2_ID, :DZ3_ID, :DZ4_ID) MATCHING (ID);
END^

CREATE PROCEDURE CIS_DRUH_D (ID INTEGER)
AS
BEGIN
  DELETE FROM CIS_DRUH WHERE ID = :ID;
END^

/* The server sends only the code and the description of an order type.
   Goods of a type whose description speaks of ordering (contains "objedn",
   as in "Na objednávku" or "Objednávkové zboží") are supplied on order.
   The flag is set anew at every write, a server script may correct it
   with an UPDATE. */
CREATE PROCEDURE CIS_OBJTYP_IU (KOD_OBJTYP CHAR(2), TYPOBJ VARCHAR(40))
AS
BEGIN
  UPDATE OR INSERT INTO CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU)
    VALUES (:KOD_OBJTYP, :TYPOBJ,
            IIF(UPPER(COALESCE(:TYPOBJ, '')) LIKE '%OBJEDN%', 1, 0))
    MATCHING (KOD_OBJTYP);
END^

CREATE PROCEDURE CIS_OBJTYP_D (KOD_OBJTYP CHAR(2))
AS
BEGIN
  DELETE FROM CIS_OBJTYP WHERE KOD_OBJTYP = :KOD_OBJTYP;
END^

CREATE PROCEDURE VYROBCE_IU (KOD_VYR INTEGER, NAZEV VARCHAR(40), AKTIVA SMALLINT)
AS
BEGIN
  UPDATE OR INSERT INTO VYROBCE (KOD_VYR, NAZEV, AKTIVA)
    VALUES (:KOD_VYR, :NAZEV, :AKTIVA) MATCHING (KOD_VYR);
END^

CREATE PROCEDURE VYROBCE_D (KOD_VYR INTEGER)
AS
BEGIN
  DELETE FROM VYROBCE WHERE KOD_VYR = :KOD_VYR;
END^

CREATE PROCEDURE E_KATEGORIE_IU (ID INTEGER, NAZEV VARCHAR(50), PORADI INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO E_KATEGORIE (ID, NAZEV, PORADI)
    VALUES (:ID, :NAZEV, :PORADI) MATCHING (ID);
END^

CREATE PROCEDURE E_KATEGORIE_D (ID INTEGER)
AS
BEGIN
  DELETE FROM E_KATEGORIE WHERE ID = :ID;
END^

CREATE PROCEDURE E_KAT_STROM_IU (ID INTEGER, ID_PARENT INTEGER, ID_KATEGORIE INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO E_KAT_STROM (ID, ID_PARENT, ID_KATEGORIE)
    VALUES (:ID, :ID_PARENT, :ID_KATEGORIE) MATCHING (ID);
END^

CREATE PROCEDURE E_KAT_STROM_D (ID INTEGER)
AS
BEGIN
  DELETE FROM E_KAT_STROM WHERE ID = :ID;
END^

/* Writes one goods row and marks it ZMENENO = 1. KOD_DRU goes to DRUH_ID.
   IS_FOTO = 1 replaces the picture with FOTO (a null FOTO clears it), any
   other value keeps the stored picture. Called once per goods of a catalog
   update (up to 100 000 times in one transaction): one keyed UPDATE, and an
   INSERT only when the goods are new. CENA_DPH_OWN, ZMENENO_VOLNO and the
   user's KOD_DPH_ACTUAL are not touched (see trigger ZBOZI_BIU). */
CREATE PROCEDURE ZBOZI_IU (
  KOD_ZBO    INTEGER,
  NAZEV      VARCHAR(54),
  NAZEV_DOPL VARCHAR(30),
  KOD_VYR    INTEGER,
  KOD_OBJTYP CHAR(2),
  KOD_DRU    INTEGER,
  KOD_CEN    CHAR(3),
  KOD_CSK    CHAR(2),
  BALENI1    INTEGER,
  AKTIVA     SMALLINT,
  VOLNE      SMALLINT,
  VOLNO      INTEGER,
  CENA       DOUBLE PRECISION,
  KOD_DPH    SMALLINT,
  IS_FOTO    SMALLINT,
  KOD_PRI    VARCHAR(40),
  FOTO       BLOB SUB_TYPE 0 SEGMENT SIZE 4096)
AS
BEGIN
  IF (IS_FOTO = 1) THEN
    UPDATE ZBOZI SET
      NAZEV = :NAZEV, NAZEV_DOPL = :NAZEV_DOPL, KOD_VYR = :KOD_VYR,
      KOD_OBJTYP = :KOD_OBJTYP, DRUH_ID = :KOD_DRU, KOD_CEN = :KOD_CEN,
      KOD_CSK = :KOD_CSK, BALENI1 = :BALENI1, AKTIVA = :AKTIVA,
      VOLNE = :VOLNE, VOLNO = :VOLNO, CENA = :CENA, KOD_DPH = :KOD_DPH,
      KOD_PRI = :KOD_PRI, ZMENENO = 1, FOTO = :FOTO
     WHERE KOD_ZBO = :KOD_ZBO;
  ELSE
    UPDATE ZBOZI SET
      NAZEV = :NAZEV, NAZEV_DOPL = :NAZEV_DOPL, KOD_VYR = :KOD_VYR,
      KOD_OBJTYP = :KOD_OBJTYP, DRUH_ID = :KOD_DRU, KOD_CEN = :KOD_CEN,
      KOD_CSK = :KOD_CSK, BALENI1 = :BALENI1, AKTIVA = :AKTIVA,
      VOLNE = :VOLNE, VOLNO = :VOLNO, CENA = :CENA, KOD_DPH = :KOD_DPH,
      KOD_PRI = :KOD_PRI, ZMENENO = 1
     WHERE KOD_ZBO = :KOD_ZBO;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, NAZEV_DOPL, KOD_VYR, KOD_OBJTYP, DRUH_ID,
                       KOD_CEN, KOD_CSK, BALENI1, AKTIVA, VOLNE, VOLNO, CENA,
                       KOD_DPH, KOD_PRI, ZMENENO, ZMENENO_VOLNO, FOTO)
      VALUES (:KOD_ZBO, :NAZEV, :NAZEV_DOPL, :KOD_VYR, :KOD_OBJTYP, :KOD_DRU,
              :KOD_CEN, :KOD_CSK, :BALENI1, :AKTIVA, :VOLNE, :VOLNO, :CENA,
              :KOD_DPH, :KOD_PRI, 1, 0, IIF(:IS_FOTO = 1, :FOTO, NULL));
END^

/* Deletes the goods row only. Prices, favourites, placements, substitutes
   and order items that name the goods stay: the server deletes substitutes
   and placements itself, and goods that come back find their purchase
   price and favourite state again. Every query joins ZBOZI, so the
   remaining rows are not shown. */
CREATE PROCEDURE ZBOZI_D (KOD_ZBO INTEGER)
AS
BEGIN
  DELETE FROM ZBOZI WHERE KOD_ZBO = :KOD_ZBO;
END^

CREATE PROCEDURE ZBOZI_NAHR_IU (ID INTEGER, KOD_ZBO INTEGER, KOD_ZBO_NAHR INTEGER,
                                POZNAMKA VARCHAR(255))
AS
BEGIN
  UPDATE OR INSERT INTO ZBOZI_NAHR (ID, KOD_ZBO, KOD_ZBO_NAHR, POZNAMKA)
    VALUES (:ID, :KOD_ZBO, :KOD_ZBO_NAHR, :POZNAMKA) MATCHING (ID);
END^

CREATE PROCEDURE ZBOZI_NAHR_D (ID INTEGER)
AS
BEGIN
  DELETE FROM ZBOZI_NAHR WHERE ID = :ID;
END^

/* IS_LAST (the catalog update always passes 1) marks the entry as the
   current state of the placement: the row with that key is inserted or
   overwritten. Any other value only inserts a missing row and leaves an
   existing one as it is. */
CREATE PROCEDURE E_ZBOZI_KATEGORIE_IU (ID VARCHAR(40), ID_ZBOZI INTEGER,
                                       ID_KAT_STROM INTEGER, IS_LAST SMALLINT)
AS
BEGIN
  IF (IS_LAST IS NOT DISTINCT FROM 1) THEN
    UPDATE OR INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
      VALUES (:ID, :ID_ZBOZI, :ID_KAT_STROM) MATCHING (ID);
  ELSE IF (NOT EXISTS (SELECT 1 FROM E_ZBOZI_KATEGORIE E WHERE E.ID = :ID)) THEN
    INSERT INTO E_ZBOZI_KATEGORIE (ID, ID_ZBOZI, ID_KAT_STROM)
      VALUES (:ID, :ID_ZBOZI, :ID_KAT_STROM);
END^

CREATE PROCEDURE E_ZBOZI_KATEGORIE_D (ID VARCHAR(40))
AS
BEGIN
  DELETE FROM E_ZBOZI_KATEGORIE WHERE ID = :ID;
END^

/* ----------------------------------------------------------------------
   Prices, discounts, statistics, invoices, ordered items
   ---------------------------------------------------------------------- */

CREATE PROCEDURE CENIK_IU (KOD_ZBO INTEGER, USER_REMOTE_ID INTEGER, CENA DOUBLE PRECISION)
AS
BEGIN
  UPDATE OR INSERT INTO CENIK (KOD_ZBO, USER_REMOTE_ID, CENA)
    VALUES (:KOD_ZBO, :USER_REMOTE_ID, :CENA) MATCHING (KOD_ZBO, USER_REMOTE_ID);
END^

CREATE PROCEDURE R_RABAT_I (ID INTEGER, POPIS VARCHAR(100), DATUM_OD TIMESTAMP,
                            DATUM_DO TIMESTAMP, ZA_POCET INTEGER)
AS
BEGIN
  INSERT INTO R_RABAT (ID, POPIS, DATUM_OD, DATUM_DO, ZA_POCET)
    VALUES (:ID, :POPIS, :DATUM_OD, :DATUM_DO, :ZA_POCET);
END^

CREATE PROCEDURE R_ZA_I (ID INTEGER, ID_RABAT INTEGER, KOD_ZBO INTEGER, KOEF DOUBLE PRECISION)
AS
BEGIN
  INSERT INTO R_ZA (ID, ID_RABAT, KOD_ZBO, KOEF)
    VALUES (:ID, :ID_RABAT, :KOD_ZBO, :KOEF);
END^

CREATE PROCEDURE R_CO_I (ID INTEGER, ID_RABAT INTEGER, KOD_ZBO INTEGER, POCET INTEGER,
                         INFO VARCHAR(255))
AS
BEGIN
  INSERT INTO R_CO (ID, ID_RABAT, KOD_ZBO, POCET, INFO)
    VALUES (:ID, :ID_RABAT, :KOD_ZBO, :POCET, :INFO);
END^

CREATE PROCEDURE STAT_OBRAT_IU (USER_REMOTE_ID INTEGER, ROK SMALLINT, MESIC SMALLINT,
                                SUMA DOUBLE PRECISION, SUMA_DPH DOUBLE PRECISION,
                                SUMA_DPH_EL DOUBLE PRECISION, SUMA_ZAKL DOUBLE PRECISION,
                                POC_DODAVEK INTEGER, POC_FAK INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO STAT_OBRAT (USER_REMOTE_ID, ROK, MESIC, SUMA, SUMA_DPH,
                                    SUMA_DPH_EL, SUMA_ZAKL, POC_DODAVEK, POC_FAK)
    VALUES (:USER_REMOTE_ID, :ROK, :MESIC, :SUMA, :SUMA_DPH, :SUMA_DPH_EL,
            :SUMA_ZAKL, :POC_DODAVEK, :POC_FAK)
    MATCHING (USER_REMOTE_ID, ROK, MESIC);
END^

CREATE PROCEDURE STAT_SORTIMENT_IU (USER_REMOTE_ID INTEGER, ROK SMALLINT, MESIC SMALLINT,
                                    CELK_POL INTEGER, CELK_ZBO INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO STAT_SORTIMENT (USER_REMOTE_ID, ROK, MESIC, CELK_POL, CELK_ZBO)
    VALUES (:USER_REMOTE_ID, :ROK, :MESIC, :CELK_POL, :CELK_ZBO)
    MATCHING (USER_REMOTE_ID, ROK, MESIC);
END^

CREATE PROCEDURE STAT_SORT_ZBO_IU (USER_REMOTE_ID INTEGER, ROK SMALLINT, MESIC SMALLINT,
                                   KOD_ZBO INTEGER, POC_KS INTEGER,
                                   POCET_AJ DOUBLE PRECISION, CENA_DPH DOUBLE PRECISION)
AS
BEGIN
  UPDATE OR INSERT INTO STAT_SORT_ZBO (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO, POC_KS,
                                       POCET_AJ, CENA_DPH)
    VALUES (:USER_REMOTE_ID, :ROK, :MESIC, :KOD_ZBO, :POC_KS, :POCET_AJ, :CENA_DPH)
    MATCHING (USER_REMOTE_ID, ROK, MESIC, KOD_ZBO);
END^

CREATE PROCEDURE STAT_SORT_VYR_IU (USER_REMOTE_ID INTEGER, ROK SMALLINT, MESIC SMALLINT,
                                   KOD_VYR INTEGER, SUMA_DPH DOUBLE PRECISION)
AS
BEGIN
  UPDATE OR INSERT INTO STAT_SORT_VYR (USER_REMOTE_ID, ROK, MESIC, KOD_VYR, SUMA_DPH)
    VALUES (:USER_REMOTE_ID, :ROK, :MESIC, :KOD_VYR, :SUMA_DPH)
    MATCHING (USER_REMOTE_ID, ROK, MESIC, KOD_VYR);
END^

CREATE PROCEDURE STAT_SORT_CEN_IU (USER_REMOTE_ID INTEGER, ROK SMALLINT, MESIC SMALLINT,
                                   KOD_CEN CHAR(3), SUMA_DPH DOUBLE PRECISION)
AS
BEGIN
  UPDATE OR INSERT INTO STAT_SORT_CEN (USER_REMOTE_ID, ROK, MESIC, KOD_CEN, SUMA_DPH)
    VALUES (:USER_REMOTE_ID, :ROK, :MESIC, :KOD_CEN, :SUMA_DPH)
    MATCHING (USER_REMOTE_ID, ROK, MESIC, KOD_CEN);
END^

CREATE PROCEDURE FAKTURA_IU (ID_FAKTURA INTEGER, DOKLAD CHAR(20), DATUM_F TIMESTAMP,
                             DATUM_SPL TIMESTAMP, DATUM_ZAPL TIMESTAMP,
                             SUMA_DPH DOUBLE PRECISION, SUMA_UHR DOUBLE PRECISION,
                             DOBROPIS SMALLINT, USER_REMOTE_ID INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, DATUM_ZAPL,
                                 SUMA_DPH, SUMA_UHR, DOBROPIS, USER_REMOTE_ID)
    VALUES (:ID_FAKTURA, :DOKLAD, :DATUM_F, :DATUM_SPL, :DATUM_ZAPL,
            :SUMA_DPH, :SUMA_UHR, COALESCE(:DOBROPIS, 0), :USER_REMOTE_ID)
    MATCHING (ID_FAKTURA, USER_REMOTE_ID);
END^

CREATE PROCEDURE FAKTURA_D (ID_FAKTURA INTEGER, USER_REMOTE_ID INTEGER)
AS
BEGIN
  DELETE FROM FAKTURA
   WHERE ID_FAKTURA = :ID_FAKTURA AND USER_REMOTE_ID = :USER_REMOTE_ID;
END^

CREATE PROCEDURE EVID_POL_I (ID INTEGER, USER_REMOTE_ID INTEGER, KOD_ZBO INTEGER,
                             POCET INTEGER, SARZE CHAR(10), EXPIRACE TIMESTAMP,
                             DATUM_OBJ TIMESTAMP, EL_N INTEGER, RABAT SMALLINT,
                             DLUH SMALLINT)
AS
BEGIN
  INSERT INTO EVID_POL (ID, USER_REMOTE_ID, KOD_ZBO, POCET, SARZE, EXPIRACE,
                        DATUM_OBJ, EL_N, RABAT, DLUH)
    VALUES (:ID, :USER_REMOTE_ID, :KOD_ZBO, :POCET, :SARZE, :EXPIRACE,
            :DATUM_OBJ, :EL_N, COALESCE(:RABAT, 0), COALESCE(:DLUH, 0));
END^

/* ----------------------------------------------------------------------
   Accounts, users, favourites, saved filters
   ---------------------------------------------------------------------- */

/* Stores the account data sent by the server and marks the account as
   updated (FIRST_AKT = 1). */
CREATE PROCEDURE USER_REMOTE_U (
  ID         INTEGER,
  OP         SMALLINT,
  NAZEV      VARCHAR(150),
  MESTO      VARCHAR(60),
  ULICE      VARCHAR(150),
  PSC        VARCHAR(15),
  TEL1       VARCHAR(50),
  EMAIL      VARCHAR(150),
  VIP_IN     INTEGER,
  VIP_OUT    INTEGER,
  VIP_CHANGE INTEGER)
AS
BEGIN
  UPDATE USER_REMOTE SET
    OP = :OP, NAZEV = :NAZEV, MESTO = :MESTO, ULICE = :ULICE, PSC = :PSC,
    TEL1 = :TEL1, EMAIL = :EMAIL, VIP_IN = :VIP_IN, VIP_OUT = :VIP_OUT,
    VIP_CHANGE = :VIP_CHANGE, FIRST_AKT = 1
   WHERE ID = :ID;
END^

CREATE PROCEDURE USER_REMOTE_S_LH (ID INTEGER)
RETURNS (LOGIN VARCHAR(50), HESLO VARCHAR(255), REMOTE_SERVER VARCHAR(100),
         REMOTE_PORT INTEGER, ONLINE_URL VARCHAR(255))
AS
BEGIN
  LOGIN = NULL;
  HESLO = NULL;
  REMOTE_SERVER = NULL;
  REMOTE_PORT = NULL;
  ONLINE_URL = NULL;
  SELECT R.LOGIN, R.HESLO, R.REMOTE_SERVER, R.REMOTE_PORT, R.ONLINE_URL
    FROM USER_REMOTE R WHERE R.ID = :ID
    INTO :LOGIN, :HESLO, :REMOTE_SERVER, :REMOTE_PORT, :ONLINE_URL;
END^

/* Local login. The program has already verified the entered password
   against the stored hash and passes that stored string in HESLO. LOGED = 1
   with the session values exactly when a local user has this LOGIN and a
   non-empty HESLO equal to the given one, else LOGED = 0 and the rest null.
   RU_JMENO is the account's name, or its login while the name is unknown. */
CREATE PROCEDURE LOGIN (LOGIN VARCHAR(255), HESLO VARCHAR(255))
RETURNS (LOGED SMALLINT, RU_ID INTEGER, LU_ID INTEGER, LU_JMENO VARCHAR(60),
         RU_JMENO VARCHAR(150), PROCENTO DOUBLE PRECISION, OP SMALLINT,
         MIN_EXPIR INTEGER, NEEVIDOVAT SMALLINT)
AS
BEGIN
  LOGED = 0;
  RU_ID = NULL;
  LU_ID = NULL;
  LU_JMENO = NULL;
  RU_JMENO = NULL;
  PROCENTO = NULL;
  OP = NULL;
  MIN_EXPIR = NULL;
  NEEVIDOVAT = NULL;
  IF (LOGIN IS NULL OR HESLO IS NULL OR HESLO = '') THEN
    EXIT;
  FOR SELECT R.ID, L.ID, L.JMENO, COALESCE(R.NAZEV, R.LOGIN), L.PROCENTO, R.OP,
             L.MIN_EXPIR, L.NEEVIDOVAT
        FROM USER_LOCAL L
        JOIN USER_REMOTE R ON R.ID = L.REMOTE_USER_ID
       WHERE L.LOGIN = :LOGIN
         AND L.HESLO = :HESLO
         AND L.HESLO <> ''
        INTO :RU_ID, :LU_ID, :LU_JMENO, :RU_JMENO, :PROCENTO, :OP,
             :MIN_EXPIR, :NEEVIDOVAT
  DO
  BEGIN
    LOGED = 1;
    LEAVE;
  END
END^

/* Adds a favourite once. Codes not (yet) in the catalog are kept as well,
   like favourites of goods that the catalog update removes. */
CREATE PROCEDURE ZBOZI_FAV_I (KOD_ZBO INTEGER, USER_LOCAL_ID INTEGER)
AS
BEGIN
  IF (KOD_ZBO IS NULL OR USER_LOCAL_ID IS NULL) THEN
    EXIT;
  UPDATE OR INSERT INTO ZBOZI_FAV (USER_LOCAL_ID, KOD_ZBO)
    VALUES (:USER_LOCAL_ID, :KOD_ZBO) MATCHING (USER_LOCAL_ID, KOD_ZBO);
END^

CREATE PROCEDURE ZBOZI_FAV_D (KOD_ZBO INTEGER, USER_LOCAL_ID INTEGER)
AS
BEGIN
  DELETE FROM ZBOZI_FAV WHERE KOD_ZBO = :KOD_ZBO AND USER_LOCAL_ID = :USER_LOCAL_ID;
END^

CREATE PROCEDURE GET_NEW_F_SAVES_ID
RETURNS (KOD INTEGER)
AS
BEGIN
  KOD = GEN_ID(GEN_F_SAVES_ID, 1);
END^

SET TERM ; ^

commit work;

/* ======================================================================
   Procedures: orders
   Order states: in preparation (EL_N null or 0, DOKONCENO 0), at the
   supplier (EL_N > 0, DOKONCENO 0), completed (DOKONCENO 1).
   ====================================================================== */

SET TERM ^ ;

/* New order of an account in preparation, dated now. */
CREATE PROCEDURE OBJEDNAVKA_I (POZN VARCHAR(100), USER_REMOTE_ID INTEGER, NEEVIDOVAT SMALLINT)
RETURNS (ID INTEGER)
AS
BEGIN
  ID = GEN_ID(GEN_OBJEDNAVKA_ID, 1);
  INSERT INTO OBJEDNAVKA (ID, EL_N, EL_N_DLUH, USER_REMOTE_ID, POZN, DOKONCENO, DTM,
                          NEEVIDOVAT, ZMENENO, PRESUNUTO)
    VALUES (:ID, NULL, NULL, :USER_REMOTE_ID, :POZN, 0, 'now',
            COALESCE(:NEEVIDOVAT, 0), 0, 0);
END^

/* Stores the supplier's numbers and the completion flag. A null parameter
   keeps the stored value: the send passes a null EL_N_DLUH before any is
   known, and the completion passes null for a number the server gave as 0,
   which must not wipe the number that the send stored. */
CREATE PROCEDURE OBJEDNAVKA_U (ID INTEGER, EL_N INTEGER, EL_N_DLUH INTEGER, DOKONCENO SMALLINT)
AS
BEGIN
  UPDATE OBJEDNAVKA SET
    EL_N = COALESCE(:EL_N, EL_N),
    EL_N_DLUH = COALESCE(:EL_N_DLUH, EL_N_DLUH),
    DOKONCENO = COALESCE(:DOKONCENO, DOKONCENO)
   WHERE ID = :ID;
END^

/* Deletes the order with its items and their answer rows (cascade). */
CREATE PROCEDURE OBJEDNAVKA_D (ID INTEGER)
AS
BEGIN
  DELETE FROM OBJEDNAVKA WHERE ID = :ID;
END^

/* Adds POCET pieces of the goods to the order. The order keeps one item per
   goods: adding goods that are already there adds to the item's count (the
   order window, the import and substitutes all add quantities). A negative
   POCET takes pieces away, never below 0. An item that reaches 0 pieces
   and has no answer rows is deleted, one with answer rows stays with 0.
   The price of a new item is the account's purchase price (CENIK for the
   order's account), else the catalogue price, else 0. An existing item
   keeps its price, except an item that only carried answer rows, which
   becomes an ordinary item with the price as for a new one. EVIDOVAT of a
   new item is 0 when the order is not to be registered (NEEVIDOVAT = 1),
   else 1. */
CREATE PROCEDURE OBJ_ZBO_IU (OBJ_ID INTEGER, KOD_ZBO INTEGER, POCET INTEGER)
AS
DECLARE VARIABLE OZ_ID INTEGER;
DECLARE VARIABLE STARY INTEGER;
DECLARE VARIABLE NOVY INTEGER;
DECLARE VARIABLE JEN SMALLINT;
DECLARE VARIABLE UR_ID INTEGER;
DECLARE VARIABLE NEEVID SMALLINT;
DECLARE VARIABLE CENA_KUS DOUBLE PRECISION;
BEGIN
  IF (OBJ_ID IS NULL OR KOD_ZBO IS NULL) THEN
    EXIT;
  POCET = COALESCE(POCET, 0);
  UR_ID = NULL;
  NEEVID = 0;
  SELECT O.USER_REMOTE_ID, COALESCE(O.NEEVIDOVAT, 0) FROM OBJEDNAVKA O
   WHERE O.ID = :OBJ_ID INTO :UR_ID, :NEEVID;

  CENA_KUS = NULL;
  SELECT C.CENA FROM CENIK C
   WHERE C.KOD_ZBO = :KOD_ZBO AND C.USER_REMOTE_ID = :UR_ID INTO :CENA_KUS;
  IF (CENA_KUS IS NULL) THEN
    SELECT Z.CENA FROM ZBOZI Z WHERE Z.KOD_ZBO = :KOD_ZBO INTO :CENA_KUS;
  CENA_KUS = COALESCE(CENA_KUS, 0);

  OZ_ID = NULL;
  SELECT OZ.ID, OZ.POCET, OZ.JEN_ODPOVED FROM OBJ_ZBO OZ
   WHERE OZ.OBJ_ID = :OBJ_ID AND OZ.KOD_ZBO = :KOD_ZBO
    INTO :OZ_ID, :STARY, :JEN;

  IF (OZ_ID IS NULL) THEN
  BEGIN
    IF (POCET > 0) THEN
      INSERT INTO OBJ_ZBO (ID, OBJ_ID, KOD_ZBO, POCET, EVIDOVAT, CENA, JEN_ODPOVED)
        VALUES (GEN_ID(GEN_OBJ_ZBO_ID, 1), :OBJ_ID, :KOD_ZBO, :POCET,
                IIF(:NEEVID = 1, 0, 1), :CENA_KUS, 0);
  END
  ELSE
  BEGIN
    NOVY = COALESCE(STARY, 0) + POCET;
    IF (NOVY < 0) THEN
      NOVY = 0;
    IF (NOVY = 0 AND NOT EXISTS (SELECT 1 FROM OBJ_ZBO_REPLY R WHERE R.OBJ_ZBO_ID = :OZ_ID)) THEN
      DELETE FROM OBJ_ZBO WHERE ID = :OZ_ID;
    ELSE IF (JEN = 1) THEN
    BEGIN
      IF (NOVY > 0) THEN
        UPDATE OBJ_ZBO SET POCET = :NOVY, CENA = :CENA_KUS, JEN_ODPOVED = 0,
                           EVIDOVAT = IIF(:NEEVID = 1, 0, 1)
         WHERE ID = :OZ_ID;
    END
    ELSE
      UPDATE OBJ_ZBO SET POCET = :NOVY WHERE ID = :OZ_ID;
  END
END^

/* Stores one answer row of the supplier against the item of that goods in
   that order. Goods the customer did not order (typically given as
   discount) get an item of their own with 0 pieces and price 0, marked
   JEN_ODPOVED = 1: it is not sent and goes away with the next answer. */
CREATE PROCEDURE OBJ_ZBO_REPLY_I (OBJ_ID INTEGER, ID INTEGER, KOD_ZBO INTEGER, POCET INTEGER,
                                  SARZE CHAR(10), EXPIRACE TIMESTAMP, DLUH SMALLINT,
                                  RABAT SMALLINT)
AS
DECLARE VARIABLE OZ_ID INTEGER;
BEGIN
  OZ_ID = NULL;
  SELECT OZ.ID FROM OBJ_ZBO OZ
   WHERE OZ.OBJ_ID = :OBJ_ID AND OZ.KOD_ZBO = :KOD_ZBO INTO :OZ_ID;
  IF (OZ_ID IS NULL) THEN
  BEGIN
    OZ_ID = GEN_ID(GEN_OBJ_ZBO_ID, 1);
    INSERT INTO OBJ_ZBO (ID, OBJ_ID, KOD_ZBO, POCET, EVIDOVAT, CENA, JEN_ODPOVED)
      VALUES (:OZ_ID, :OBJ_ID, :KOD_ZBO, 0, 0, 0, 1);
  END
  INSERT INTO OBJ_ZBO_REPLY (ID, OBJ_ZBO_ID, POCET, SARZE, EXPIRACE, DLUH, RABAT, ZRUSIT)
    VALUES (:ID, :OZ_ID, :POCET, :SARZE, :EXPIRACE,
            COALESCE(:DLUH, 0), COALESCE(:RABAT, 0), 0);
END^

/* The customer cancels a batch of an item: every answer row of the item with
   this batch, expiry (a null expiry matches a null one) and registration
   flag gets ZRUSIT = 1. Discount rows are not cancelled this way. */
CREATE PROCEDURE OBJ_ZBO_REPLY_ZRUS (OBJ_ZBO_ID INTEGER, SARZE CHAR(10), EXPIRACE TIMESTAMP,
                                     DLUH SMALLINT)
AS
BEGIN
  UPDATE OBJ_ZBO_REPLY R SET R.ZRUSIT = 1
   WHERE R.OBJ_ZBO_ID = :OBJ_ZBO_ID
     AND R.SARZE IS NOT DISTINCT FROM :SARZE
     AND R.EXPIRACE IS NOT DISTINCT FROM :EXPIRACE
     AND COALESCE(R.DLUH, 0) = COALESCE(:DLUH, 0)
     AND COALESCE(R.RABAT, 0) = 0
     AND COALESCE(R.ZRUSIT, 0) = 0;
END^

/* Runs when a new answer of the supplier is about to be stored. The answer
   describes the whole order anew, and the cancelled rows it answers were
   sent with the request, so every previous answer row of the order goes,
   the cancelled ones included (kept, they would be counted twice and sent
   as cancellations again). Items that only carried answer rows go too, the
   new answer creates them again where needed. The ordered items themselves
   stay. The order counts as unchanged from now on. All of this is undone
   together with the new answer rows when storing them fails. */
CREATE PROCEDURE OBJ_ZBO_POST_DELETE (ID INTEGER)
AS
DECLARE VARIABLE OZ_ID INTEGER;
BEGIN
  FOR SELECT OZ.ID FROM OBJ_ZBO OZ WHERE OZ.OBJ_ID = :ID INTO :OZ_ID
  DO
    DELETE FROM OBJ_ZBO_REPLY R WHERE R.OBJ_ZBO_ID = :OZ_ID;
  DELETE FROM OBJ_ZBO OZ WHERE OZ.OBJ_ID = :ID AND OZ.JEN_ODPOVED = 1;
  UPDATE OBJEDNAVKA O SET O.ZMENENO = 0 WHERE O.ID = :ID;
END^

/* The supplier has deleted the order. It becomes an order in preparation
   again, to be edited and sent as a new one: no supplier numbers, not
   completed, no answer rows, no items that only carried answers, no items
   with 0 pieces (they were cancelled against an answer that no longer
   exists). It counts as changed. */
CREATE PROCEDURE UPDATE_DELETED_OBJ (ID INTEGER)
AS
DECLARE VARIABLE OZ_ID INTEGER;
BEGIN
  FOR SELECT OZ.ID FROM OBJ_ZBO OZ WHERE OZ.OBJ_ID = :ID INTO :OZ_ID
  DO
    DELETE FROM OBJ_ZBO_REPLY R WHERE R.OBJ_ZBO_ID = :OZ_ID;
  DELETE FROM OBJ_ZBO OZ
   WHERE OZ.OBJ_ID = :ID AND (OZ.JEN_ODPOVED = 1 OR OZ.POCET <= 0);
  UPDATE OBJEDNAVKA O SET
    O.EL_N = NULL, O.EL_N_DLUH = NULL, O.DOKONCENO = 0, O.PRESUNUTO = 0, O.ZMENENO = 1
   WHERE O.ID = :ID;
END^

/* JE_CO = 1 when the order has to be sent: an order in preparation that has
   ordered items, or an order at the supplier that changed since the last
   stored answer. 0 for a completed or unknown order. */
CREATE PROCEDURE TEST_OBJEDNAVAT (ID_OBJ INTEGER)
RETURNS (JE_CO SMALLINT)
AS
DECLARE VARIABLE EL_N INTEGER;
DECLARE VARIABLE DOKONCENO SMALLINT;
DECLARE VARIABLE ZMENENO SMALLINT;
BEGIN
  JE_CO = 0;
  DOKONCENO = NULL;
  SELECT O.EL_N, O.DOKONCENO, O.ZMENENO FROM OBJEDNAVKA O WHERE O.ID = :ID_OBJ
    INTO :EL_N, :DOKONCENO, :ZMENENO;
  IF (DOKONCENO IS NULL OR DOKONCENO = 1) THEN
    EXIT;
  IF (COALESCE(EL_N, 0) <= 0) THEN
  BEGIN
    IF (EXISTS (SELECT 1 FROM OBJ_ZBO OZ WHERE OZ.OBJ_ID = :ID_OBJ AND OZ.JEN_ODPOVED = 0)) THEN
      JE_CO = 1;
  END
  ELSE IF (ZMENENO = 1) THEN
    JE_CO = 1;
END^

/* Cancels a whole order. One that the supplier has not taken (EL_N null or
   0) is deleted: DELETED = 1 (also when it no longer exists). One at the
   supplier keeps its items with 0 pieces, so that the next send cancels
   them there: DELETED = 0. */
CREATE PROCEDURE ZRUS_CELOU_OBJEDNAVKU (ID_OBJ INTEGER)
RETURNS (DELETED SMALLINT)
AS
DECLARE VARIABLE EL_N INTEGER;
DECLARE VARIABLE NALEZENO SMALLINT;
BEGIN
  DELETED = 1;
  NALEZENO = 0;
  SELECT O.EL_N, 1 FROM OBJEDNAVKA O WHERE O.ID = :ID_OBJ INTO :EL_N, :NALEZENO;
  IF (NALEZENO = 0) THEN
    EXIT;
  IF (COALESCE(EL_N, 0) <= 0) THEN
    DELETE FROM OBJEDNAVKA WHERE ID = :ID_OBJ;
  ELSE
  BEGIN
    UPDATE OBJ_ZBO OZ SET OZ.POCET = 0
     WHERE OZ.OBJ_ID = :ID_OBJ AND OZ.JEN_ODPOVED = 0 AND OZ.POCET <> 0;
    DELETED = 0;
  END
END^

/* After completion: the pieces that the supplier reported as registered
   (DLUH = 1, not cancelled, not discount pieces) move into a new order in
   preparation of the same account (with the source's NEEVIDOVAT and a note
   naming the source), so that the customer has them ready in an order of
   their own. Runs only for a completed order and only once per order
   (PRESUNUTO); without registered pieces no order is created. */
CREATE PROCEDURE MOVE_DLUHY_TO_NEW_OBJ (ID_OBJ INTEGER)
AS
DECLARE VARIABLE UR_ID INTEGER;
DECLARE VARIABLE NEEVID SMALLINT;
DECLARE VARIABLE DOKONCENO SMALLINT;
DECLARE VARIABLE PRESUNUTO SMALLINT;
DECLARE VARIABLE CIL INTEGER;
DECLARE VARIABLE KOD INTEGER;
DECLARE VARIABLE KUSY INTEGER;
BEGIN
  DOKONCENO = NULL;
  SELECT O.USER_REMOTE_ID, COALESCE(O.NEEVIDOVAT, 0), O.DOKONCENO, O.PRESUNUTO
    FROM OBJEDNAVKA O WHERE O.ID = :ID_OBJ
    INTO :UR_ID, :NEEVID, :DOKONCENO, :PRESUNUTO;
  IF (DOKONCENO IS DISTINCT FROM 1 OR PRESUNUTO = 1) THEN
    EXIT;
  CIL = NULL;
  FOR SELECT OZ.KOD_ZBO, SUM(R.POCET)
        FROM OBJ_ZBO OZ
        JOIN OBJ_ZBO_REPLY R ON R.OBJ_ZBO_ID = OZ.ID
       WHERE OZ.OBJ_ID = :ID_OBJ
         AND OZ.KOD_ZBO IS NOT NULL
         AND R.DLUH = 1
         AND COALESCE(R.RABAT, 0) = 0
         AND COALESCE(R.ZRUSIT, 0) = 0
       GROUP BY OZ.KOD_ZBO
      HAVING SUM(R.POCET) > 0
        INTO :KOD, :KUSY
  DO
  BEGIN
    IF (CIL IS NULL) THEN
      EXECUTE PROCEDURE OBJEDNAVKA_I
        ('Nedodané položky z objednávky č. ' || :ID_OBJ, :UR_ID, :NEEVID)
        RETURNING_VALUES :CIL;
    EXECUTE PROCEDURE OBJ_ZBO_IU (:CIL, :KOD, :KUSY);
  END
  UPDATE OBJEDNAVKA O SET O.PRESUNUTO = 1 WHERE O.ID = :ID_OBJ;
END^

/* Takes a substitute for the pieces of an item that the supplier does not
   deliver: the item's count minus its delivered pieces (answer rows not
   registered, not discount, not cancelled). Those pieces leave the item
   (an item left with 0 pieces and no answer rows is deleted) and are added
   to the substitute goods in the same order by the rule of OBJ_ZBO_IU. */
CREATE PROCEDURE USE_NAHR (ID_OBJ_ZBO INTEGER, KOD_ZBO_NAHR INTEGER)
AS
DECLARE VARIABLE OBJ_ID INTEGER;
DECLARE VARIABLE KOD INTEGER;
DECLARE VARIABLE POCET INTEGER;
DECLARE VARIABLE DODANO INTEGER;
DECLARE VARIABLE PRESUN INTEGER;
BEGIN
  OBJ_ID = NULL;
  SELECT OZ.OBJ_ID, OZ.KOD_ZBO, OZ.POCET FROM OBJ_ZBO OZ WHERE OZ.ID = :ID_OBJ_ZBO
    INTO :OBJ_ID, :KOD, :POCET;
  IF (OBJ_ID IS NULL OR KOD_ZBO_NAHR IS NULL OR KOD_ZBO_NAHR = KOD) THEN
    EXIT;
  SELECT COALESCE(SUM(R.POCET), 0) FROM OBJ_ZBO_REPLY R
   WHERE R.OBJ_ZBO_ID = :ID_OBJ_ZBO
     AND COALESCE(R.DLUH, 0) = 0
     AND COALESCE(R.RABAT, 0) = 0
     AND COALESCE(R.ZRUSIT, 0) = 0
    INTO :DODANO;
  PRESUN = COALESCE(POCET, 0) - DODANO;
  IF (PRESUN <= 0) THEN
    EXIT;
  IF (POCET - PRESUN <= 0
      AND NOT EXISTS (SELECT 1 FROM OBJ_ZBO_REPLY R WHERE R.OBJ_ZBO_ID = :ID_OBJ_ZBO)) THEN
    DELETE FROM OBJ_ZBO WHERE ID = :ID_OBJ_ZBO;
  ELSE
    UPDATE OBJ_ZBO SET POCET = :POCET - :PRESUN WHERE ID = :ID_OBJ_ZBO;
  EXECUTE PROCEDURE OBJ_ZBO_IU (:OBJ_ID, :KOD_ZBO_NAHR, :PRESUN);
END^

/* Items to send: every ordered item (also one cancelled to 0 pieces, which
   tells the supplier the new count), not the items that only carry answer
   rows. No rows for an order without items. */
CREATE PROCEDURE OBJ_ZBO_S_1 (ID_OBJ INTEGER)
RETURNS (KOD_ZBO INTEGER, POCET INTEGER, EVIDOVAT SMALLINT)
AS
BEGIN
  FOR SELECT OZ.KOD_ZBO, OZ.POCET, COALESCE(OZ.EVIDOVAT, 0)
        FROM OBJ_ZBO OZ
       WHERE OZ.OBJ_ID = :ID_OBJ
         AND OZ.JEN_ODPOVED = 0
         AND OZ.KOD_ZBO IS NOT NULL
       ORDER BY OZ.ID
        INTO :KOD_ZBO, :POCET, :EVIDOVAT
  DO
    SUSPEND;
END^

/* Sums of an order: one row per VAT rate of its goods ("Sazba DPH 21 %"),
   then the row "Celkem". S_KATALOG uses the current catalogue price of the
   goods, S_NAKUP the item prices (the sum of CENA_KS, the order's total),
   the _DPH columns add the goods' VAT rate. Goods no longer in the catalog
   count with catalogue price 0 and VAT 0 under "Mimo katalog". The account
   parameter is accepted for the caller, the sums do not depend on it,
   every item carries its own price. An order without items gives the
   "Celkem" row with zeros. */
CREATE PROCEDURE OBJEDNAVKA_SUMAR (ID_OBJ INTEGER, ID_UR INTEGER)
RETURNS (TEXT CHAR(23), S_KATALOG DOUBLE PRECISION, S_KATALOG_DPH DOUBLE PRECISION,
         S_NAKUP DOUBLE PRECISION, S_NAKUP_DPH DOUBLE PRECISION)
AS
DECLARE VARIABLE SAZBA SMALLINT;
DECLARE VARIABLE T_KATALOG DOUBLE PRECISION;
DECLARE VARIABLE T_KATALOG_DPH DOUBLE PRECISION;
DECLARE VARIABLE T_NAKUP DOUBLE PRECISION;
DECLARE VARIABLE T_NAKUP_DPH DOUBLE PRECISION;
BEGIN
  T_KATALOG = 0;
  T_KATALOG_DPH = 0;
  T_NAKUP = 0;
  T_NAKUP_DPH = 0;
  FOR SELECT Z.KOD_DPH,
             SUM(OZ.POCET * COALESCE(Z.CENA, 0)),
             SUM(OZ.POCET * COALESCE(Z.CENA, 0) * (1 + COALESCE(Z.KOD_DPH, 0) / 100)),
             SUM(OZ.POCET * OZ.CENA),
             SUM(OZ.POCET * OZ.CENA * (1 + COALESCE(Z.KOD_DPH, 0) / 100))
        FROM OBJ_ZBO OZ
        LEFT JOIN ZBOZI Z ON Z.KOD_ZBO = OZ.KOD_ZBO
       WHERE OZ.OBJ_ID = :ID_OBJ
       GROUP BY Z.KOD_DPH
      HAVING SUM(OZ.POCET) > 0
       ORDER BY 1
        INTO :SAZBA, :S_KATALOG, :S_KATALOG_DPH, :S_NAKUP, :S_NAKUP_DPH
  DO
  BEGIN
    IF (SAZBA IS NULL) THEN
      TEXT = 'Mimo katalog';
    ELSE
      TEXT = 'Sazba DPH ' || SAZBA || ' %';
    T_KATALOG = T_KATALOG + S_KATALOG;
    T_KATALOG_DPH = T_KATALOG_DPH + S_KATALOG_DPH;
    T_NAKUP = T_NAKUP + S_NAKUP;
    T_NAKUP_DPH = T_NAKUP_DPH + S_NAKUP_DPH;
    SUSPEND;
  END
  TEXT = 'Celkem';
  S_KATALOG = T_KATALOG;
  S_KATALOG_DPH = T_KATALOG_DPH;
  S_NAKUP = T_NAKUP;
  S_NAKUP_DPH = T_NAKUP_DPH;
  SUSPEND;
END^

/* Summary of the supplier's answer, in pieces, cancelled rows left out:
   P_DLUH registered pieces, P_RABAT discount pieces, P_EXPIR delivered
   (not registered) pieces whose expiry is fewer than DNY days away,
   counted like the expiry column of the order items. One row always. */
CREATE PROCEDURE OBJEDNAVKA_SOUHRN (ID_OBJ INTEGER, DNY INTEGER)
RETURNS (P_DLUH INTEGER, P_RABAT INTEGER, P_EXPIR INTEGER)
AS
BEGIN
  SELECT
      COALESCE(SUM(IIF(R.DLUH = 1, R.POCET, 0)), 0),
      COALESCE(SUM(IIF(R.RABAT = 1, R.POCET, 0)), 0),
      COALESCE(SUM(IIF(COALESCE(R.DLUH, 0) = 0 AND R.EXPIRACE IS NOT NULL AND :DNY IS NOT NULL
                       AND CAST(R.EXPIRACE - CAST('now' AS TIMESTAMP) AS INTEGER) < :DNY,
                       R.POCET, 0)), 0)
    FROM OBJ_ZBO OZ
    JOIN OBJ_ZBO_REPLY R ON R.OBJ_ZBO_ID = OZ.ID
   WHERE OZ.OBJ_ID = :ID_OBJ
     AND COALESCE(R.ZRUSIT, 0) = 0
    INTO :P_DLUH, :P_RABAT, :P_EXPIR;
  SUSPEND;
END^

/* Dates of the account's last updates, one row per kind in the order of the
   kinds, with the time the update was stored locally (null when never). */
CREATE PROCEDURE GET_DATUMY (ID_UR INTEGER)
RETURNS (TEXT VARCHAR(40), DATUM TIMESTAMP)
AS
BEGIN
  FOR SELECT C.POPIS, A.DATUM_LOCAL
        FROM CIS_AKT C
        LEFT JOIN AKTUALIZACE A ON A.ID_CIS_AKT = C.ID AND A.ID_UR = :ID_UR
       ORDER BY C.ID
        INTO :TEXT, :DATUM
  DO
    SUSPEND;
END^

/* Readable lines about the discount actions valid today (as MA_RABAT) in
   which the goods take part. For an action the goods count towards: its
   description with the last day, the amount needed (with the goods'
   coefficient when it is not 1) and one line per goods given. For an
   action that gives the goods: one line naming the action. */
CREATE PROCEDURE GET_RABAT_POPIS (KOD_ZBO INTEGER)
RETURNS (POZNAMKA VARCHAR(255))
AS
DECLARE VARIABLE ID_RABAT INTEGER;
DECLARE VARIABLE POPIS VARCHAR(100);
DECLARE VARIABLE DATUM_DO TIMESTAMP;
DECLARE VARIABLE ZA_POCET INTEGER;
DECLARE VARIABLE KOEF DOUBLE PRECISION;
DECLARE VARIABLE KOEF_TEXT VARCHAR(20);
DECLARE VARIABLE CO_POCET INTEGER;
DECLARE VARIABLE CO_NAZEV VARCHAR(60);
DECLARE VARIABLE CO_INFO VARCHAR(255);
BEGIN
  FOR SELECT RR.ID, RR.POPIS, RR.DATUM_DO, RR.ZA_POCET, MAX(RZ.KOEF)
        FROM R_RABAT RR
        JOIN R_ZA RZ ON RZ.ID_RABAT = RR.ID
       WHERE RZ.KOD_ZBO = :KOD_ZBO
         AND RR.DATUM_OD <= CAST('today' AS TIMESTAMP)
         AND RR.DATUM_DO >= CAST('today' AS TIMESTAMP)
       GROUP BY RR.ID, RR.POPIS, RR.DATUM_DO, RR.ZA_POCET
       ORDER BY RR.DATUM_DO, RR.ID
        INTO :ID_RABAT, :POPIS, :DATUM_DO, :ZA_POCET, :KOEF
  DO
  BEGIN
    POZNAMKA = SUBSTRING(COALESCE(POPIS, 'Akce č. ' || ID_RABAT)
                         || ' (platí do ' || DATUM_TEXT(DATUM_DO) || ')' FROM 1 FOR 255);
    SUSPEND;
    IF (ZA_POCET IS NOT NULL) THEN
    BEGIN
      KOEF_TEXT = NULL;
      IF (KOEF IS NOT NULL AND KOEF <> 1) THEN
      BEGIN
        IF (KOEF = CAST(KOEF AS INTEGER)) THEN
          KOEF_TEXT = CAST(KOEF AS INTEGER);
        ELSE
          KOEF_TEXT = CAST(CAST(KOEF AS NUMERIC(9, 2)) AS VARCHAR(20));
      END
      POZNAMKA = '   Podmínka: nákup ' || ZA_POCET || ' ks'
                 || COALESCE(', tato položka se počítá ' || KOEF_TEXT || 'x', '');
      SUSPEND;
    END
    FOR SELECT RC.POCET, COALESCE(Z.NAZEV, 'zboží č. ' || RC.KOD_ZBO), RC.INFO
          FROM R_CO RC
          LEFT JOIN ZBOZI Z ON Z.KOD_ZBO = RC.KOD_ZBO
         WHERE RC.ID_RABAT = :ID_RABAT
         ORDER BY RC.ID
          INTO :CO_POCET, :CO_NAZEV, :CO_INFO
    DO
    BEGIN
      POZNAMKA = SUBSTRING('   Dostanete: ' || COALESCE(CO_POCET, 0) || ' ks ' || CO_NAZEV
                           || IIF(COALESCE(TRIM(CO_INFO), '') = '', '', ' - ' || TRIM(CO_INFO))
                           FROM 1 FOR 255);
      SUSPEND;
    END
  END
  FOR SELECT RR.ID, RR.POPIS, RR.DATUM_DO
        FROM R_RABAT RR
       WHERE RR.DATUM_OD <= CAST('today' AS TIMESTAMP)
         AND RR.DATUM_DO >= CAST('today' AS TIMESTAMP)
         AND EXISTS (SELECT 1 FROM R_CO RC WHERE RC.ID_RABAT = RR.ID AND RC.KOD_ZBO = :KOD_ZBO)
         AND NOT EXISTS (SELECT 1 FROM R_ZA RZ WHERE RZ.ID_RABAT = RR.ID AND RZ.KOD_ZBO = :KOD_ZBO)
       ORDER BY RR.DATUM_DO, RR.ID
        INTO :ID_RABAT, :POPIS, :DATUM_DO
  DO
  BEGIN
    POZNAMKA = SUBSTRING('Rabatové zboží v akci: ' || COALESCE(POPIS, 'Akce č. ' || ID_RABAT)
                         || ' (platí do ' || DATUM_TEXT(DATUM_DO) || ')' FROM 1 FOR 255);
    SUSPEND;
  END
END^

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

/*ver__[90001]*/

/* ======================================================================
   Room for longer texts
   - FAKTURA.DOKLAD: document numbers of the distributor's system grow (year,
     series, branch prefixes), a longer one must not sink an invoices update.
     Variable length, so the numbers stored so far lose their padding.
   - F_SAVES.NAME: the name a user gives a saved filter. No procedure takes
     it, the filter code writes it with INSERT.
   ====================================================================== */

ALTER TABLE FAKTURA ALTER COLUMN DOKLAD TYPE VARCHAR(80);
ALTER TABLE F_SAVES ALTER COLUMN NAME TYPE VARCHAR(200);

commit work;

UPDATE FAKTURA SET DOKLAD = TRIM(TRAILING FROM DOKLAD);

commit work;

SET TERM ^ ;

ALTER PROCEDURE FAKTURA_IU (ID_FAKTURA INTEGER, DOKLAD VARCHAR(80), DATUM_F TIMESTAMP,
                            DATUM_SPL TIMESTAMP, DATUM_ZAPL TIMESTAMP,
                            SUMA_DPH DOUBLE PRECISION, SUMA_UHR DOUBLE PRECISION,
                            DOBROPIS SMALLINT, USER_REMOTE_ID INTEGER)
AS
BEGIN
  UPDATE OR INSERT INTO FAKTURA (ID_FAKTURA, DOKLAD, DATUM_F, DATUM_SPL, DATUM_ZAPL,
                                 SUMA_DPH, SUMA_UHR, DOBROPIS, USER_REMOTE_ID)
    VALUES (:ID_FAKTURA, :DOKLAD, :DATUM_F, :DATUM_SPL, :DATUM_ZAPL,
            :SUMA_DPH, :SUMA_UHR, COALESCE(:DOBROPIS, 0), :USER_REMOTE_ID)
    MATCHING (ID_FAKTURA, USER_REMOTE_ID);
END^

/* Whether goods of an order type are supplied on order is the distributor's
   decision, which its server scripts set:
     update CIS_OBJTYP set NA_OBJEDNAVKU = 1 where KOD_OBJTYP = 'XY'
   The catalog update sends only the code and the description of a type, and
   a description says nothing reliable ("Neobjednatelné" speaks of ordering
   too). So a new type starts with NA_OBJEDNAVKU 0, and an existing type gets
   the new description and keeps its flag. */
ALTER PROCEDURE CIS_OBJTYP_IU (KOD_OBJTYP CHAR(2), TYPOBJ VARCHAR(40))
AS
BEGIN
  UPDATE CIS_OBJTYP SET TYPOBJ = :TYPOBJ WHERE KOD_OBJTYP = :KOD_OBJTYP;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO CIS_OBJTYP (KOD_OBJTYP, TYPOBJ, NA_OBJEDNAVKU)
      VALUES (:KOD_OBJTYP, :TYPOBJ, 0);
END^

/* After completion of an order that is not to be registered at the supplier
   (NEEVIDOVAT = 1): what the supplier did not deliver is kept for the
   customer nowhere, so the undelivered rest of every item moves into an order
   in preparation of the same account, to be ordered again: the account's
   latest order in preparation when there is one, else a new one (with the
   source's NEEVIDOVAT and a note naming the source). The rest of an item is
   its count minus the pieces the supplier answered for it (delivered, or
   registered all the same: the supplier delivers those later), discount and
   cancelled answer rows not counting. Items that only carry the answer
   (discount lines) and cancelled items (0 pieces) move nothing.
   An order registered at the supplier moves nothing: the supplier keeps
   what it could not deliver on record (EVID_POL) and delivers it later, an
   order of those pieces would bring them twice.
   Runs only for a completed order and only once per order (PRESUNUTO). */
ALTER PROCEDURE MOVE_DLUHY_TO_NEW_OBJ (ID_OBJ INTEGER)
AS
DECLARE VARIABLE UR_ID INTEGER;
DECLARE VARIABLE NEEVID SMALLINT;
DECLARE VARIABLE DOKONCENO SMALLINT;
DECLARE VARIABLE PRESUNUTO SMALLINT;
DECLARE VARIABLE CIL INTEGER;
DECLARE VARIABLE KOD INTEGER;
DECLARE VARIABLE KUSY INTEGER;
BEGIN
  DOKONCENO = NULL;
  SELECT O.USER_REMOTE_ID, COALESCE(O.NEEVIDOVAT, 0), O.DOKONCENO, O.PRESUNUTO
    FROM OBJEDNAVKA O WHERE O.ID = :ID_OBJ
    INTO :UR_ID, :NEEVID, :DOKONCENO, :PRESUNUTO;
  IF (DOKONCENO IS DISTINCT FROM 1 OR PRESUNUTO = 1) THEN
    EXIT;
  IF (NEEVID = 1) THEN
  BEGIN
    CIL = NULL;
    FOR SELECT OZ.KOD_ZBO,
               OZ.POCET - COALESCE((SELECT SUM(R.POCET) FROM OBJ_ZBO_REPLY R
                                     WHERE R.OBJ_ZBO_ID = OZ.ID
                                       AND COALESCE(R.RABAT, 0) = 0
                                       AND COALESCE(R.ZRUSIT, 0) = 0), 0)
          FROM OBJ_ZBO OZ
         WHERE OZ.OBJ_ID = :ID_OBJ
           AND OZ.JEN_ODPOVED = 0
           AND OZ.KOD_ZBO IS NOT NULL
           AND OZ.POCET > 0
         ORDER BY OZ.ID
          INTO :KOD, :KUSY
    DO
    BEGIN
      IF (KUSY > 0) THEN
      BEGIN
        IF (CIL IS NULL) THEN
        BEGIN
          SELECT MAX(O.ID) FROM OBJEDNAVKA O
           WHERE O.USER_REMOTE_ID = :UR_ID
             AND O.DOKONCENO = 0
             AND COALESCE(O.EL_N, 0) <= 0
             AND O.ID <> :ID_OBJ
            INTO :CIL;
          IF (CIL IS NULL) THEN
            EXECUTE PROCEDURE OBJEDNAVKA_I
              ('Nedodané položky z objednávky č. ' || :ID_OBJ, :UR_ID, :NEEVID)
              RETURNING_VALUES :CIL;
        END
        EXECUTE PROCEDURE OBJ_ZBO_IU (:CIL, :KOD, :KUSY);
      END
    END
  END
  UPDATE OBJEDNAVKA O SET O.PRESUNUTO = 1 WHERE O.ID = :ID_OBJ;
END^

/* An item that only carried the supplier's answer (JEN_ODPOVED = 1: a
   discount or substitute line the customer did not order) becomes an
   ordinary item as soon as the customer orders pieces of it, however the
   count is raised (OBJ_ZBO_IU, or the order window's own update of the
   row): the next send carries it, TEST_OBJEDNAVAT sees the change (through
   OBJ_ZBO_AIUD) and the next answer no longer removes it. Its price and
   registration flag become those of a new item, unless the same update
   sets them itself. */
CREATE TRIGGER OBJ_ZBO_BU FOR OBJ_ZBO
ACTIVE BEFORE UPDATE POSITION 0
AS
DECLARE VARIABLE UR_ID INTEGER;
DECLARE VARIABLE NEEVID SMALLINT;
DECLARE VARIABLE CENA_KUS DOUBLE PRECISION;
BEGIN
  IF (OLD.JEN_ODPOVED = 1 AND COALESCE(NEW.POCET, 0) > 0) THEN
  BEGIN
    NEW.JEN_ODPOVED = 0;
    UR_ID = NULL;
    NEEVID = 0;
    SELECT O.USER_REMOTE_ID, COALESCE(O.NEEVIDOVAT, 0) FROM OBJEDNAVKA O
     WHERE O.ID = NEW.OBJ_ID INTO :UR_ID, :NEEVID;
    IF (NEW.EVIDOVAT IS NOT DISTINCT FROM OLD.EVIDOVAT) THEN
      NEW.EVIDOVAT = IIF(NEEVID = 1, 0, 1);
    IF (NEW.CENA IS NOT DISTINCT FROM OLD.CENA) THEN
    BEGIN
      CENA_KUS = NULL;
      SELECT C.CENA FROM CENIK C
       WHERE C.KOD_ZBO = NEW.KOD_ZBO AND C.USER_REMOTE_ID = :UR_ID INTO :CENA_KUS;
      IF (CENA_KUS IS NULL) THEN
        SELECT Z.CENA FROM ZBOZI Z WHERE Z.KOD_ZBO = NEW.KOD_ZBO INTO :CENA_KUS;
      NEW.CENA = COALESCE(CENA_KUS, 0);
    END
  END
END^

SET TERM ; ^

commit work;

/*ver__[90002]*/

/* ======================================================================
   Fewer index pages written by the catalog update
   - E_ZBOZI_KATEGORIE: the index on ID_KAT_STROM goes. A catalog update
     inserts a placement row per goods and node (100 000 and more in one
     transaction) and every index of the table is written along with it,
     page splits included. The only reader that filters by the node, the
     category tree filter of the catalog, also names the goods
     (ID_ZBOZI = KOD_ZBO), so it finds its one or two rows by
     IX_E_ZBOZI_KATEGORIE_ZBOZI; with a tree node holding thousands of
     goods the node's index would only add a long range to that lookup.
   ====================================================================== */

DROP INDEX IX_E_ZBOZI_KATEGORIE_STROM;

commit work;

/*ver__[90003]*/

/* ======================================================================
   Order import files taken over
   - OBJ_IMPORT: one row per order import file whose goods went into an
     order. The program renames a file it takes over to a name that
     carries ZNACKA and writes this row in the transaction of the goods.
     After a crash a taken-over file whose ZNACKA is recorded has been
     imported and goes, any other gets its name back: a file is imported
     once or not at all. KONTROLNI_SOUCET is the SHA-256 of the file.
   ====================================================================== */

CREATE TABLE OBJ_IMPORT (
  ZNACKA            VARCHAR(36) NOT NULL,
  KONTROLNI_SOUCET  VARCHAR(64) NOT NULL,
  OBJ_ID            INTEGER,
  DATUM             TIMESTAMP,
  CONSTRAINT PK_OBJ_IMPORT PRIMARY KEY (ZNACKA)
);

commit work;

/*ver__[90004]*/

/* ======================================================================
   Orders that are neither lost nor doubled
   - OBJEDNAVKA.POCET_ZMEN counts every change the supplier must learn: the
     triggers that mark the order changed (ZMENENO) count it up each time.
     A send takes the count when it reads the order, and storing its answer
     marks the order unchanged only while the count is still the same, so
     what the customer changed while the answer was on its way (an added
     item, a cancelled batch) stays to be sent.
   - OBJEDNAVKA.PRIJATO_BEZ_ODPOVEDI: when the supplier accepted a send
     whose answer has not been stored (the connection broke off after the
     accepting reply); PRIJATO_TEXT the reply's text. Null otherwise. The
     supplier probably holds the order already: sending it again as a new
     order could make a second one.
   - OBJEDNAVKA.ODMITNUTO: when the supplier refused the order's last send
     or completion; ODMITNUTO_TEXT the refusal's text. Null otherwise.
   ====================================================================== */

ALTER TABLE OBJEDNAVKA ADD POCET_ZMEN INTEGER DEFAULT 0 NOT NULL;
ALTER TABLE OBJEDNAVKA ADD PRIJATO_BEZ_ODPOVEDI TIMESTAMP;
ALTER TABLE OBJEDNAVKA ADD PRIJATO_TEXT VARCHAR(500);
ALTER TABLE OBJEDNAVKA ADD ODMITNUTO TIMESTAMP;
ALTER TABLE OBJEDNAVKA ADD ODMITNUTO_TEXT VARCHAR(500);

commit work;

UPDATE OBJEDNAVKA SET POCET_ZMEN = 0 WHERE POCET_ZMEN IS NULL;

commit work;

SET TERM ^ ;

/* The note and the registration flag travel with the order: editing them is
   a change the supplier must learn. */
ALTER TRIGGER OBJEDNAVKA_BU
ACTIVE BEFORE UPDATE POSITION 0
AS
BEGIN
  IF (NEW.POZN IS DISTINCT FROM OLD.POZN
      OR NEW.NEEVIDOVAT IS DISTINCT FROM OLD.NEEVIDOVAT) THEN
  BEGIN
    NEW.ZMENENO = 1;
    NEW.POCET_ZMEN = OLD.POCET_ZMEN + 1;
  END
END^

/* Any change of an ordered item marks the order changed and counts. Items
   that only carry answer rows (JEN_ODPOVED = 1) are written by the answer
   itself and do not count. */
ALTER TRIGGER OBJ_ZBO_AIUD
ACTIVE AFTER INSERT OR UPDATE OR DELETE POSITION 0
AS
BEGIN
  IF (INSERTING) THEN
  BEGIN
    IF (NEW.JEN_ODPOVED = 0) THEN
      UPDATE OBJEDNAVKA SET ZMENENO = 1, POCET_ZMEN = POCET_ZMEN + 1 WHERE ID = NEW.OBJ_ID;
  END
  ELSE IF (UPDATING) THEN
  BEGIN
    IF (NEW.JEN_ODPOVED = 0
        AND (NEW.POCET IS DISTINCT FROM OLD.POCET
             OR NEW.EVIDOVAT IS DISTINCT FROM OLD.EVIDOVAT
             OR NEW.KOD_ZBO IS DISTINCT FROM OLD.KOD_ZBO
             OR OLD.JEN_ODPOVED <> 0)) THEN
      UPDATE OBJEDNAVKA SET ZMENENO = 1, POCET_ZMEN = POCET_ZMEN + 1 WHERE ID = NEW.OBJ_ID;
  END
  ELSE
  BEGIN
    IF (OLD.JEN_ODPOVED = 0) THEN
      UPDATE OBJEDNAVKA SET ZMENENO = 1, POCET_ZMEN = POCET_ZMEN + 1 WHERE ID = OLD.OBJ_ID;
  END
END^

/* A cancelled answer row is reported with the next send. */
ALTER TRIGGER OBJ_ZBO_REPLY_AU
ACTIVE AFTER UPDATE POSITION 0
AS
BEGIN
  IF (NEW.ZRUSIT = 1 AND OLD.ZRUSIT IS DISTINCT FROM 1) THEN
    UPDATE OBJEDNAVKA O SET O.ZMENENO = 1, O.POCET_ZMEN = O.POCET_ZMEN + 1
     WHERE O.ID = (SELECT OZ.OBJ_ID FROM OBJ_ZBO OZ WHERE OZ.ID = NEW.OBJ_ZBO_ID);
END^

/* Runs when a new answer of the supplier is about to be stored: every
   previous answer row of the order goes (the new answer describes the whole
   order anew), and so do the items that only carried answer rows. The
   order counts as unchanged from now on, unless POCET_ZMEN is given and the
   order changed since the send took that count: those changes were not
   sent and stay to be sent. */
ALTER PROCEDURE OBJ_ZBO_POST_DELETE (ID INTEGER, POCET_ZMEN INTEGER = NULL)
AS
DECLARE VARIABLE OZ_ID INTEGER;
BEGIN
  FOR SELECT OZ.ID FROM OBJ_ZBO OZ WHERE OZ.OBJ_ID = :ID INTO :OZ_ID
  DO
    DELETE FROM OBJ_ZBO_REPLY R WHERE R.OBJ_ZBO_ID = :OZ_ID;
  DELETE FROM OBJ_ZBO OZ WHERE OZ.OBJ_ID = :ID AND OZ.JEN_ODPOVED = 1;
  UPDATE OBJEDNAVKA O SET O.ZMENENO = 0
   WHERE O.ID = :ID AND (:POCET_ZMEN IS NULL OR O.POCET_ZMEN = :POCET_ZMEN);
END^

SET TERM ; ^

commit work;

/*ver__[90005]*/

/* ======================================================================
   Saved filter conditions keep their order
   - F_SAVE.PORADI: the place of a condition in its saved filter, counted
     from 0. The conditions are read back by it; rows stored before it
     existed hold null and are read in the order of their record keys.
   ====================================================================== */

ALTER TABLE F_SAVE ADD PORADI INTEGER;

commit work;

/*ver__[90006]*/

/* ======================================================================
   Encrypted connection to the distributor
   - USER_REMOTE.SIFROVANI: 1 = the account's sessions go over TLS and
     only to a server whose certificate the program trusts, 0 = plain
     TCP as before (every existing account).
   ====================================================================== */

ALTER TABLE USER_REMOTE ADD SIFROVANI SMALLINT DEFAULT 0 NOT NULL;

commit work;

/*ver__[90007]*/

/* ======================================================================
   Statistics of a goods over a period by index
   - IX_STAT_SORT_ZBO_ZBO_UR (KOD_ZBO, USER_REMOTE_ID, ROK, MESIC): the
     statistics window sums the rows of each listed goods as its list is
     read; the index gives exactly the goods' rows of the account's years.
     It replaces IX_STAT_SORT_ZBO_KOD_ZBO, whose one column it begins with.
   ====================================================================== */

DROP INDEX IX_STAT_SORT_ZBO_KOD_ZBO;
CREATE INDEX IX_STAT_SORT_ZBO_ZBO_UR ON STAT_SORT_ZBO (KOD_ZBO, USER_REMOTE_ID, ROK, MESIC);

commit work;

/*ver__[90008]*/

/* ======================================================================
   The catalog update stores the free stock with the goods card
   - ZBOZI_IU takes ZMENENO_VOLNO (default null): 1 marks the VOLNO given
     as the stock snapshot's own, so that the update needs no second write
     of the row for its snapshot. Null leaves the mark as it is (0 for a new
     row).
   ====================================================================== */

SET TERM ^ ;

ALTER PROCEDURE ZBOZI_IU (
  KOD_ZBO    INTEGER,
  NAZEV      VARCHAR(54),
  NAZEV_DOPL VARCHAR(30),
  KOD_VYR    INTEGER,
  KOD_OBJTYP CHAR(2),
  KOD_DRU    INTEGER,
  KOD_CEN    CHAR(3),
  KOD_CSK    CHAR(2),
  BALENI1    INTEGER,
  AKTIVA     SMALLINT,
  VOLNE      SMALLINT,
  VOLNO      INTEGER,
  CENA       DOUBLE PRECISION,
  KOD_DPH    SMALLINT,
  IS_FOTO    SMALLINT,
  KOD_PRI    VARCHAR(40),
  FOTO       BLOB SUB_TYPE 0 SEGMENT SIZE 4096,
  ZMENENO_VOLNO SMALLINT = NULL)
AS
BEGIN
  IF (IS_FOTO = 1) THEN
    UPDATE ZBOZI SET
      NAZEV = :NAZEV, NAZEV_DOPL = :NAZEV_DOPL, KOD_VYR = :KOD_VYR,
      KOD_OBJTYP = :KOD_OBJTYP, DRUH_ID = :KOD_DRU, KOD_CEN = :KOD_CEN,
      KOD_CSK = :KOD_CSK, BALENI1 = :BALENI1, AKTIVA = :AKTIVA,
      VOLNE = :VOLNE, VOLNO = :VOLNO, CENA = :CENA, KOD_DPH = :KOD_DPH,
      KOD_PRI = :KOD_PRI, ZMENENO = 1, FOTO = :FOTO,
      ZMENENO_VOLNO = COALESCE(:ZMENENO_VOLNO, ZMENENO_VOLNO)
     WHERE KOD_ZBO = :KOD_ZBO;
  ELSE
    UPDATE ZBOZI SET
      NAZEV = :NAZEV, NAZEV_DOPL = :NAZEV_DOPL, KOD_VYR = :KOD_VYR,
      KOD_OBJTYP = :KOD_OBJTYP, DRUH_ID = :KOD_DRU, KOD_CEN = :KOD_CEN,
      KOD_CSK = :KOD_CSK, BALENI1 = :BALENI1, AKTIVA = :AKTIVA,
      VOLNE = :VOLNE, VOLNO = :VOLNO, CENA = :CENA, KOD_DPH = :KOD_DPH,
      KOD_PRI = :KOD_PRI, ZMENENO = 1,
      ZMENENO_VOLNO = COALESCE(:ZMENENO_VOLNO, ZMENENO_VOLNO)
     WHERE KOD_ZBO = :KOD_ZBO;
  IF (ROW_COUNT = 0) THEN
    INSERT INTO ZBOZI (KOD_ZBO, NAZEV, NAZEV_DOPL, KOD_VYR, KOD_OBJTYP, DRUH_ID,
                       KOD_CEN, KOD_CSK, BALENI1, AKTIVA, VOLNE, VOLNO, CENA,
                       KOD_DPH, KOD_PRI, ZMENENO, ZMENENO_VOLNO, FOTO)
      VALUES (:KOD_ZBO, :NAZEV, :NAZEV_DOPL, :KOD_VYR, :KOD_OBJTYP, :KOD_DRU,
              :KOD_CEN, :KOD_CSK, :BALENI1, :AKTIVA, :VOLNE, :VOLNO, :CENA,
              :KOD_DPH, :KOD_PRI, 1, COALESCE(:ZMENENO_VOLNO, 0),
              IIF(:IS_FOTO = 1, :FOTO, NULL));
END^

SET TERM ; ^

commit work;

/*ver__[90009]*/

/* ======================================================================
   The goods list in name order walked along an index
   - IX_ZBOZI_NAZEV (NAZEV, KOD_ZBO): the list's name order, KOD_ZBO
     deciding between equal names; opened around goods far down a long
     list, the list is read along this index from a little above them
     instead of sorted whole. It replaces the index on NAZEV alone, which
     it begins with.
   - IX_ZBOZI_NAZEV_DESC (NAZEV, KOD_ZBO) descending: the goods just above
     given ones, found by walking up from them.
   ====================================================================== */

DROP INDEX IX_ZBOZI_NAZEV;
CREATE INDEX IX_ZBOZI_NAZEV ON ZBOZI (NAZEV, KOD_ZBO);
CREATE DESCENDING INDEX IX_ZBOZI_NAZEV_DESC ON ZBOZI (NAZEV, KOD_ZBO);

commit work;
