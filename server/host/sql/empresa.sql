-- A tenant database before its modules: the schemas of the modules that do not bring their tables up to date
-- themselves (payroll synchronisation, the taxation product's data), where their tables are made. Safe to run
-- again.
CREATE SCHEMA IF NOT EXISTS juxsync;
CREATE SCHEMA IF NOT EXISTS zuv;
