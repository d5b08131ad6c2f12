# The earned income credit and the marginal rate against earnings, one
# panel for each household of a sweep made with marginal rates:
#
#   est1040 estimate --sweep W2Wages1=0:25000:50 --marginal W2Wages1 \
#       examples/credit-households.csv > sweep.csv
#   gnuplot -e "input='sweep.csv'; output='credit-schedule.png'" \
#       examples/credit-schedule.gp
#
# Settings (gnuplot -e "name='value'; ..."), each with its default:
#   input       the sweep, as est1040 estimate writes it       sweep.csv
#   output      the PNG drawn                                   credit-schedule.png
#   households  the CaseIds drawn, one panel each               one-child two-children
#   earnings    the column swept                                W2Wages1
#   rate        the marginal column drawn                       MarginalIncomeTax
# MarginalIncomeTax is the change, per 100 dollars more earned, of the tax
# after credits (TotalTaxDue less EarnedIncomeCredit): negative while the
# credit rises, positive where it falls.

if (!exists("input")) input = "sweep.csv"
if (!exists("output")) output = "credit-schedule.png"
if (!exists("households")) households = "one-child two-children"
if (!exists("earnings")) earnings = "W2Wages1"
if (!exists("rate")) rate = "MarginalIncomeTax"

set terminal pngcairo size 800,500 font "DejaVu Sans,9"
set output output
set datafile separator ","

n = words(households)
set multiplot layout 1, n title "1993 earned income credit and marginal rate" font ",11"
set grid
set xlabel "Earnings (dollars)"
set ylabel "Earned income credit (dollars)"
set y2label "Marginal rate (%)"
set yrange [0:1600]
set y2range [-40:40]
set ytics nomirror
set y2tics 10
set xtics 5000
set key bottom center
set format x "%.0f"

do for [i = 1:n] {
  household = word(households, i)
  set title household
  plot input using (strcol("CaseId") eq household ? column(earnings) : NaN):(column("EarnedIncomeCredit")) \
         with lines linewidth 2 linecolor rgb "#1f6fb4" title "credit", \
       input using (strcol("CaseId") eq household ? column(earnings) : NaN):(column(rate)) axes x1y2 \
         with steps linewidth 1 linecolor rgb "#d0502a" title "marginal rate"
}
unset multiplot
