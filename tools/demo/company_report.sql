-- The demo report: the staff of every branch with their pay and hire date,
-- a pay subtotal after each branch and a page title with the page number.
set tab off linesize 72 pagesize 40 feedback 6 null '(unset)'
column branch format a14 heading 'Branch|(city)' word_wrapped
column name format a14 heading 'Employee'
column pay format 99,990.00 heading 'Monthly|pay'
column hired heading 'Hired'
ttitle left 'Staff by branch' right 'Page ' format 99 sql.pno skip 1
break on branch skip 1
compute sum label Subtotal of pay on branch
column top_branch new_value best_branch noprint
select b.name || ' (' || b.city || ')' branch, s.name, s.pay, s.hired
  from staff s join branches b on b.branch_id = s.branch_id
 order by b.branch_id, s.staff_id;
set termout off
select b.name top_branch
  from staff s join branches b on b.branch_id = s.branch_id
 group by b.name
having sum(s.pay) = (select max(t) from (select sum(pay) t from staff group by branch_id));
set termout on
prompt The branch with the largest pay roll: &best_branch
