# The earned income credit and the marginal rate against earnings, for each
# household of a sweep made with marginal rates: the credit in dollars
# above, the rate in per cent below, on one earnings axis.
#
#   est1040 estimate --sweep W2Wages1=0:25000:50 --marginal W2Wages1 \
#       examples/credit-households.csv > sweep.csv
#   gnuplot -e "input='sweep.csv'; output='credit-schedule.pdf'" \
#       examples/credit-schedule.gp
#
# The output's name picks the format: .pdf, .svg, else PNG.
# Settings (gnuplot -e "name='value'; ..."), each with its default:
#   input       the sweep, as est1040 estimate writes it     sweep.csv
#   output      the picture drawn                           credit-schedule.png
#   households  the CaseIds drawn, one column each          one-child two-children
#   titles      their titles, each quoted                   "Head of household, one child" ...
#   earnings    the column swept                            W2Wages1
#   rate        the marginal column drawn                   MarginalIncomeTax
#   delta       the --delta of the sweep, for the note      1000

if (!exists("input")) input = "sweep.csv"
if (!exists("output")) output = "credit-schedule.png"
if (!exists("households")) households = "one-child two-children"
if (!exists("titles")) \
  titles = '"Head of household, one child" "Head of household, two children"'
if (!exists("earnings")) earnings = "W2Wages1"
if (!exists("rate")) rate = "MarginalIncomeTax"
if (!exists("delta")) delta = 1000

kind = output[strlen(output) - 2:]
if (kind eq "pdf") {
  set terminal pdfcairo size 8in, 5in font "DejaVu Sans,9"
} else {
  if (kind eq "svg") {
    set terminal svg size 800, 500 font "DejaVu Sans,9"
  } else {
    set terminal pngcairo size 800, 500 font "DejaVu Sans,9"
  }
}
set output output
set datafile separator ","

n = words(households)
width = 0.9 / n
set multiplot title "1993 earned income credit and the marginal rate of the tax after credits" \
  font ",11"
set label 1 sprintf("Rate: the slope over %d dollars of earnings, within 0.1 points of the " . \
  "rules' slope %d dollars or more from a kink.", 2 * delta, delta) at screen 0.5, 0.03 center
set grid
set xtics 5000
set format x "%.0f"
set xzeroaxis linetype -1
set key off

do for [i = 1:n] {
  household = word(households, i)
  left = 0.1 + (i - 1) * width
  set lmargin at screen left
  set rmargin at screen left + width - 0.09
  # The credit: its zero sits above the frame, so that the line stays in
  # sight where the credit has ended.
  set tmargin at screen 0.86
  set bmargin at screen 0.52
  set title word(titles, i)
  set format x ""
  unset xlabel
  set ylabel "Credit (dollars)"
  set yrange [-80:1700]
  set ytics 400
  plot input using (strcol("CaseId") eq household ? column(earnings) : NaN): \
    (column("EarnedIncomeCredit")) with lines linewidth 2 linecolor rgb "#1f6fb4"
  unset title
  set tmargin at screen 0.48
  set bmargin at screen 0.14
  set format x "%.0f"
  set xlabel "Earnings (dollars)"
  set ylabel "Marginal rate (%)"
  set yrange [-30:40]
  set ytics 10
  plot input using (strcol("CaseId") eq household ? column(earnings) : NaN): \
    (column(rate)) with lines linewidth 1.5 linecolor rgb "#d0502a"
}
unset multiplot
