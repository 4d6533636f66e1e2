-- The demo company: its branches and its staff.  The first error ends the
-- setup, shown: FEEDBACK OFF keeps the rest quiet.
whenever sqlerror exit failure
set feedback off
create table branches (branch_id number(4) primary key, name varchar2(20), city varchar2(16));
create table staff (staff_id number(6) primary key, name varchar2(24), branch_id number(4),
                    pay number(8,2), hired date);
insert into branches values (10, 'Head office', 'Lisbon');
insert into branches values (20, 'Workshop', 'Porto');
insert into branches values (30, 'Harbour store', 'Faro');
insert into staff values (101, 'Ines Moura', 10, 5200, to_date('2015-02-02', 'YYYY-MM-DD'));
insert into staff values (102, 'Tomas Reis', 10, 4100.5, to_date('2017-09-18', 'YYYY-MM-DD'));
insert into staff values (103, 'Clara Duarte', 10, 3650, to_date('2021-01-11', 'YYYY-MM-DD'));
insert into staff values (201, 'Rui Valente', 20, 2980.75, to_date('2012-06-04', 'YYYY-MM-DD'));
insert into staff values (202, 'Marta Sousa', 20, 3125, to_date('2019-03-25', 'YYYY-MM-DD'));
insert into staff values (203, 'Joao Pires', 20, null, to_date('2024-10-01', 'YYYY-MM-DD'));
insert into staff values (301, 'Beatriz Lobo', 30, 2760, to_date('2016-11-30', 'YYYY-MM-DD'));
insert into staff values (302, 'Nuno Alves', 30, 2890.4, to_date('2020-05-14', 'YYYY-MM-DD'));
commit;
