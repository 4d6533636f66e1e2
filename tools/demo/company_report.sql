-- The demo report: the staff of every branch with their pay and hire date,
-- a pay subtotal after each branch and a page title with the page number.
-- The first error ends the report, shown; nothing runs with TERMOUT OFF, so
-- nothing can fail unseen, and no variable is left to be asked for.
whenever sqlerror exit failure
set tab off linesize 72 pagesize 40 feedback 6 null '(unset)'
column branch format a14 heading 'Branch|(city)' word_wrapped
column name format a14 heading 'Employee'
column pay format 99,990.00 heading 'Monthly|pay'
column hired heading 'Hired'
ttitle left 'Staff by branch' right 'Page ' format 99 sql.pno skip 1
break on branch skip 1
compute sum label Subtotal of pay on branch
-- The branch with the largest pay roll comes with every row, unprinted, and
-- its last value is kept for the closing line.
define best_branch = '(none)'
column top_branch new_value best_branch noprint
select b.name || ' (' || b.city || ')' branch, s.name, s.pay, s.hired,
       (select name
          from (select tb.name, sum(ts.pay) total
                  from staff ts join branches tb on tb.branch_id = ts.branch_id
                 group by tb.name
                 order by total desc, tb.name)
         where rownum = 1) top_branch
  from staff s join branches b on b.branch_id = s.branch_id
 order by b.branch_id, s.staff_id;
prompt The branch with the largest pay roll: &best_branch
