-- The demo database: products, customers, orders and order lines.
-- Every row is computed from its number, so the database is the same on every build.
BEGIN;

CREATE TABLE PRODUCTS (
  PRODNO   INTEGER PRIMARY KEY,
  NAME     TEXT NOT NULL,
  CATEGORY TEXT NOT NULL,
  PRICE    REAL NOT NULL
);

CREATE TABLE CUSTOMERS (
  CUSTNO INTEGER PRIMARY KEY,
  NAME   TEXT NOT NULL,
  CITY   TEXT NOT NULL,
  STATE  TEXT NOT NULL,
  REGION TEXT NOT NULL
);

CREATE TABLE ORDERS (
  ORDERNO INTEGER PRIMARY KEY,
  CUSTNO  INTEGER NOT NULL REFERENCES CUSTOMERS(CUSTNO),
  ORDDATE TEXT NOT NULL,      -- yyyy-mm-dd
  STATUS  TEXT NOT NULL,
  SHIPDATE TEXT,              -- NULL while not shipped
  AMT     REAL NOT NULL       -- sum of the order's lines
);

CREATE TABLE ORDERLINES (
  ORDERNO INTEGER NOT NULL REFERENCES ORDERS(ORDERNO),
  LINENO  INTEGER NOT NULL,
  PRODNO  INTEGER NOT NULL REFERENCES PRODUCTS(PRODNO),
  QTY     INTEGER NOT NULL,
  PRICE   REAL NOT NULL,
  PRIMARY KEY (ORDERNO, LINENO)
);

-- 40 products in 5 categories.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 40)
INSERT INTO PRODUCTS (PRODNO, NAME, CATEGORY, PRICE)
SELECT i,
       (CASE i % 8 WHEN 0 THEN 'Steel' WHEN 1 THEN 'Oak' WHEN 2 THEN 'Copper' WHEN 3 THEN 'Glass'
                   WHEN 4 THEN 'Brass' WHEN 5 THEN 'Cedar' WHEN 6 THEN 'Marble' ELSE 'Linen' END)
         || ' ' ||
       (CASE (i / 8) % 5 WHEN 0 THEN 'Lamp' WHEN 1 THEN 'Chair' WHEN 2 THEN 'Table'
                         WHEN 3 THEN 'Shelf' ELSE 'Clock' END)
         || ' ' || i,
       (CASE (i / 8) % 5 WHEN 0 THEN 'Lighting' WHEN 1 THEN 'Seating' WHEN 2 THEN 'Tables'
                         WHEN 3 THEN 'Storage' ELSE 'Decor' END),
       round(9.5 + (i * 37) % 190 + ((i * 13) % 100) / 100.0, 2)
FROM n;

-- 300 customers in 10 cities.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)
INSERT INTO CUSTOMERS (CUSTNO, NAME, CITY, STATE, REGION)
SELECT 1000 + i,
       (CASE i % 12 WHEN 0 THEN 'Adler' WHEN 1 THEN 'Brandt' WHEN 2 THEN 'Castell' WHEN 3 THEN 'Dorn'
                    WHEN 4 THEN 'Ebert' WHEN 5 THEN 'Falk' WHEN 6 THEN 'Graf' WHEN 7 THEN 'Hahn'
                    WHEN 8 THEN 'Imhof' WHEN 9 THEN 'Jung' WHEN 10 THEN 'Kessler' ELSE 'Lang' END)
         || (CASE i % 5 WHEN 0 THEN ' Trading' WHEN 1 THEN ' & Sons' WHEN 2 THEN ' Supply'
                        WHEN 3 THEN ' Works' ELSE ' Ltd' END)
         || ' ' || i,
       (CASE i % 10 WHEN 0 THEN 'San Diego' WHEN 1 THEN 'Fresno' WHEN 2 THEN 'Albany'
                    WHEN 3 THEN 'Buffalo' WHEN 4 THEN 'Austin' WHEN 5 THEN 'Dallas'
                    WHEN 6 THEN 'Portland' WHEN 7 THEN 'Salem' WHEN 8 THEN 'Miami' ELSE 'Tampa' END),
       (CASE i % 10 WHEN 0 THEN 'CA' WHEN 1 THEN 'CA' WHEN 2 THEN 'NY' WHEN 3 THEN 'NY'
                    WHEN 4 THEN 'TX' WHEN 5 THEN 'TX' WHEN 6 THEN 'OR' WHEN 7 THEN 'OR'
                    WHEN 8 THEN 'FL' ELSE 'FL' END),
       (CASE i % 10 WHEN 0 THEN 'West' WHEN 1 THEN 'West' WHEN 2 THEN 'East' WHEN 3 THEN 'East'
                    WHEN 4 THEN 'South' WHEN 5 THEN 'South' WHEN 6 THEN 'West' WHEN 7 THEN 'West'
                    ELSE 'South' END)
FROM n;

-- 2000 orders over the years 2024 and 2025.
WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2000)
INSERT INTO ORDERS (ORDERNO, CUSTNO, ORDDATE, STATUS, SHIPDATE, AMT)
SELECT 50000 + i,
       1001 + (i * 7919) % 300,
       date('2024-01-01', '+' || ((i * 263) % 731) || ' days'),
       (CASE WHEN i % 17 = 0 THEN 'Cancelled' WHEN i % 5 = 0 THEN 'Open' ELSE 'Shipped' END),
       (CASE WHEN i % 17 = 0 OR i % 5 = 0 THEN NULL
             ELSE date('2024-01-01', '+' || ((i * 263) % 731 + 2 + i % 6) || ' days') END),
       0
FROM n;

-- 1 to 5 lines per order.
WITH RECURSIVE l(k) AS (SELECT 1 UNION ALL SELECT k + 1 FROM l WHERE k < 5)
INSERT INTO ORDERLINES (ORDERNO, LINENO, PRODNO, QTY, PRICE)
SELECT o.ORDERNO, l.k,
       1 + (o.ORDERNO * 31 + l.k * 17) % 40,
       1 + (o.ORDERNO + l.k * 3) % 9,
       p.PRICE
FROM ORDERS o
JOIN l ON l.k <= 1 + (o.ORDERNO * 11) % 5
JOIN PRODUCTS p ON p.PRODNO = 1 + (o.ORDERNO * 31 + l.k * 17) % 40;

UPDATE ORDERS SET AMT = (SELECT round(sum(QTY * PRICE), 2) FROM ORDERLINES ol
                         WHERE ol.ORDERNO = ORDERS.ORDERNO);

COMMIT;
