-- The engine tests' database: small, with the awkward values the writers must handle.
CREATE TABLE CUSTOMERS (CUSTNO INTEGER PRIMARY KEY, NAME TEXT, STATE TEXT);
INSERT INTO CUSTOMERS VALUES (1, 'Alpha', 'CA'), (2, 'Beta, Inc.', 'NY'),
  (3, 'Gamma "G"', 'CA'), (4, 'Delta', 'TX'), (5, 'Épsilon Straße', 'CA');
CREATE TABLE CUSTOMERS_ARCHIVE (CUSTNO INTEGER PRIMARY KEY, NAME TEXT, STATE TEXT);
INSERT INTO CUSTOMERS_ARCHIVE VALUES (91, 'Old One', 'CA'), (92, 'Old Two', 'NY');
CREATE TABLE REGIONS (STATE TEXT PRIMARY KEY, REGION TEXT);
INSERT INTO REGIONS VALUES ('CA', 'West'), ('NY', 'East'), ('TX', 'South');
CREATE TABLE REGIONS_ALT (STATE TEXT PRIMARY KEY, REGION TEXT);
INSERT INTO REGIONS_ALT VALUES ('CA', 'Pacific'), ('NY', 'Atlantic'), ('TX', 'Gulf');
CREATE TABLE ORDERS (ORDERNO INTEGER PRIMARY KEY, CUSTNO INTEGER, AMT REAL, NOTE TEXT);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 25)
INSERT INTO ORDERS SELECT 100 + i, 1 + i % 5, i * 10.5,
  CASE WHEN i = 3 THEN 'two' || char(10) || 'lines' WHEN i % 4 = 0 THEN NULL ELSE 'n' || i END
FROM n;
CREATE TABLE BLOBS (ID INTEGER, DATA BLOB);
INSERT INTO BLOBS VALUES (1, x'00ff10');
-- Long enough that the event loop turns while it runs (every 50 ms) on a fast machine too:
-- the cancel tests click while a run of BIG goes on.
CREATE TABLE BIG (N INTEGER PRIMARY KEY);
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 100000)
INSERT INTO BIG SELECT i FROM n;
-- Declared types the data writers map: numbers, a date, a logical, a date-time kept as text.
CREATE TABLE TYPED (ID INTEGER, NAME VARCHAR(20), PRICE NUMERIC(8,2), DAY DATE, OK BOOLEAN,
  STAMP DATETIME);
INSERT INTO TYPED VALUES (1, 'One', 1.5, '2025-01-31', 1, '2025-01-31 10:00:00'),
  (2, 'Two', 20, '1999-12-01', 0, NULL), (3, NULL, NULL, NULL, NULL, '2025-02-01 00:00:00');
