// Generated clients for the batch page: rows of a few columns from a fixed
// seed, every 997th row bad in one of three ways (a letter in an amount, a
// value too many, one value alone).
"use strict";
const fs = require("fs");

function writeClients(file, rows) {
  let seed = 1993;
  const next = (n) => (seed = (seed * 1103515245 + 12345) % 2147483648) % n;
  const lines = ["CaseId,FilingStatus,W2Wages1,W2Withheld1,TotalDependents,EicChildren,MortgageInterest"];
  for (let i = 1; i <= rows; ++i) {
    const wages = next(60000);
    let line = [`C${i}`, "SMPHQ"[next(5)], wages, Math.floor(wages * next(20) / 100), next(4),
                next(3), next(9000)].join(",");
    if (i % 997 === 0) line = [line.replace(/,\d+,/, ",12x,"), line + ",9", "C" + i][i % 3];
    lines.push(line);
  }
  fs.writeFileSync(file, lines.join("\r\n") + "\r\n");
}

module.exports = { writeClients };
