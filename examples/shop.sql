-- A shop's tables as its database holds them. The orders keep a copy of the customer's email
-- for the invoice, which fddesign finds: customer_id -> email makes orders only 2NF.
CREATE TABLE customer (
  customer_id INTEGER PRIMARY KEY,
  email TEXT NOT NULL UNIQUE,
  name TEXT
);

CREATE TABLE product (
  sku TEXT PRIMARY KEY,
  title TEXT,
  price INTEGER
);

CREATE TABLE orders (
  order_id INTEGER PRIMARY KEY,
  customer_id INTEGER REFERENCES customer,
  email TEXT,
  placed TEXT
);

CREATE TABLE line (
  order_id INTEGER REFERENCES orders,
  sku TEXT REFERENCES product (sku),
  quantity INTEGER,
  PRIMARY KEY (order_id, sku)
);
