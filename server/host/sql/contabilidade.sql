-- The global public-accounting database before its module: the schema of the shared accounting tables. Safe to
-- run again.
CREATE SCHEMA IF NOT EXISTS wox;
