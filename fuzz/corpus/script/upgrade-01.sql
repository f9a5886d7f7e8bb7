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
