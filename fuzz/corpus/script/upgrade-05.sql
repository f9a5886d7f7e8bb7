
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
