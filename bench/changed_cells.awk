# The number of cells that differ, in character or in colours, between two
# 80-column screen captures (tmux capture-pane -p -e). Run with LC_ALL=C: a
# UTF-8 character is one cell however many bytes it takes. tmux writes a
# colour change only where it happens, so the colours are followed through
# each capture and compared cell by cell, not as escape texts.
function reset() { fg = "d"; bg = "d"; flags = "" }
function sgr(params,   n, p, i, c, v) {
  n = split(params, p, ";")
  if (n == 0) reset()
  for (i = 1; i <= n; i++) {
    c = p[i] + 0
    if (c == 0) reset()
    else if (c == 38 || c == 48) {
      if (p[i + 1] == 5) { v = "5:" p[i + 2]; i += 2 }
      else { v = "2:" p[i + 2] ":" p[i + 3] ":" p[i + 4]; i += 4 }
      if (c == 38) fg = v; else bg = v
    }
    else if ((c >= 30 && c <= 37) || (c >= 90 && c <= 97)) fg = c
    else if (c == 39) fg = "d"
    else if ((c >= 40 && c <= 47) || (c >= 100 && c <= 107)) bg = c
    else if (c == 49) bg = "d"
    else if (c >= 21 && c <= 29) gsub("," (c - 20) ",", "", flags)
    else if (index(flags, "," c ",") == 0) flags = flags "," c ","
  }
}
BEGIN {
  esc = sprintf("%c", 27)
  for (i = 128; i < 192; i++) continuation = continuation sprintf("%c", i)
}
FNR == 1 { file++; row = 0; reset() }
{
  row++; col = 0; n = length($0)
  for (i = 1; i <= n; i++) {
    ch = substr($0, i, 1)
    if (ch == esc && substr($0, i + 1, 1) == "[") {
      j = i + 2
      while (j <= n && substr($0, j, 1) !~ /[@-~]/) j++
      if (substr($0, j, 1) == "m") sgr(substr($0, i + 2, j - i - 2))
      i = j
      continue
    }
    if (col > 0 && index(continuation, ch)) { text[file, row, col] = text[file, row, col] ch; continue }
    col++
    text[file, row, col] = ch
    look[file, row, col] = fg "|" bg "|" flags
  }
  if (row > rows) rows = row
}
END {
  # capture-pane leaves out the blanks at the end of a row.
  for (r = 1; r <= rows; r++)
    for (c = 1; c <= 80; c++) {
      a = ((1, r, c) in text) ? text[1, r, c] "|" look[1, r, c] : " |d|d|"
      b = ((2, r, c) in text) ? text[2, r, c] "|" look[2, r, c] : " |d|d|"
      if (a != b) changed++
    }
  print changed + 0
}
