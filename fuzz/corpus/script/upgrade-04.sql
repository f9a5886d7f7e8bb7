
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
