-- What the demo user may do besides logging on: make the tables of its setup.
whenever sqlerror exit failure
set feedback off
grant create table to ada;
