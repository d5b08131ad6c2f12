#!/usr/bin/env python3
"""Writes N client rows for `est1040 estimate` to standard output: every
input column, amounts at and around the thresholds of the estimate, and
quoted identity texts with commas, from a fixed seed (the same file every
time). Usage: bench/make_clients.py N > clients.csv"""
import random
import sys

COLUMNS = (
    ["CaseId", "ClientName", "ClientAddress", "ClientCityStateZip", "ClientPhone", "ClientSsn",
     "FilingStatus", "Blind65Count"]
    + [f"W2{part}{n}" for n in range(1, 5) for part in ("Wages", "Withheld", "Owner")]
    + ["OtherWages", "OtherWagesWithheld", "OtherWagesOwner", "BusinessIncome",
       "BusinessWithheld", "BusinessOwner", "OtherEarned", "OtherEarnedWithheld",
       "OtherEarnedOwner", "UnearnedIncome", "GainInterestDividends", "GainInterestWithheld",
       "IraDistributions", "IraWithheld", "EstimatedTaxPaid", "ChildBorn1993",
       "ChildHealthInsurance", "DependentCarePaid", "TotalDependents", "EicChildren",
       "CareDependents", "MedicalExpenses", "StateLocalTaxes", "RealEstateTaxes",
       "OtherDeductibleTaxes", "MortgageInterest", "CharitableContributions",
       "CasualtyTheftLoss", "MovingExpenses", "UnreimbursedEmployee",
       "OtherTwoPercentExpenses", "MiscDeductions"])

# Amounts where the rules of the estimate change: credit limits and phase-outs,
# deduction and bracket edges, the self-employment base, the field limits.
THRESHOLDS = [0, 1, 400, 433, 2350, 3700, 5450, 6250, 7750, 11250, 12200, 22000, 23050,
              36900, 55100, 57000, 89150, 99999]


def amount(rng, p, top=99999):
    """0 most of the time; else a threshold, one off it, or any amount."""
    if rng.random() >= p:
        return ""
    r = rng.random()
    if r < 0.3:
        return str(max(0, min(top, rng.choice(THRESHOLDS) + rng.choice((-1, 0, 1)) * (r < 0.15))))
    return str(rng.randint(0, top))


def body(rng):
    last = rng.choice(["SMITH", "JOHNSON", "O'BRIEN", "GARCIA", "NGUYEN", "MILLER"])
    first = rng.choice(["JOHN", "MARY", "ANA", "LEE", "PAT", "JOSE"])
    name = f'"{last}, {first}"'
    address = rng.choice(['"12 ELM ST, APT 4"', "1 OAK AVE", '"RR 2, BOX 19"', "77 MAIN ST"])
    city = rng.choice(['"SPRINGFIELD, IL 62701"', '"AUSTIN, TX 78701"', '"SALEM, OR 97301"'])
    phone = f"({rng.randint(200, 999)})-555-{rng.randint(0, 9999):04d}"
    ssn = f"{rng.randint(1, 899):03d}-{rng.randint(1, 99):02d}-{rng.randint(1, 9999):04d}"
    status = rng.choice("SSSMMMMPHQ")
    cells = [name, address, city, phone, ssn, status, str(rng.choice([0, 0, 0, 1, 2, 4]))]
    for n in range(4):
        p = (0.97, 0.45, 0.12, 0.04)[n]
        wages = amount(rng, p)
        withheld = str(int(wages) * rng.randint(0, 25) // 100) if wages else ""
        cells += [wages, withheld, rng.choice("TTTS") if wages else ""]
    cells += [amount(rng, 0.05), amount(rng, 0.02), rng.choice("TS")]
    business = ""
    if rng.random() < 0.2:
        business = str(rng.choice([-99999, -20000, -1, 433, 57000, 999999, rng.randint(-20000, 150000)]))
    cells += [business, amount(rng, 0.05), rng.choice("TTS")]
    cells += [amount(rng, 0.05), amount(rng, 0.02), "T"]
    cells += [amount(rng, 0.2), amount(rng, 0.5), amount(rng, 0.1), amount(rng, 0.05),
              amount(rng, 0.03), amount(rng, 0.1)]
    cells += [rng.choice("NNNNNNNNNY"), amount(rng, 0.05, 3000), amount(rng, 0.15, 8000)]
    cells += [str(rng.randint(0, 5)), str(rng.randint(0, 2)), str(rng.randint(0, 2))]
    for k in range(11):
        cells.append(amount(rng, (0.2, 0.5, 0.45, 0.05, 0.35, 0.4, 0.02, 0.03, 0.1, 0.1, 0.05)[k]))
    return ",".join(cells)


def main():
    rows = int(sys.argv[1])
    rng = random.Random(1993)
    # Distinct clients drawn from a large pool keep the script fast for ten
    # million rows; each row has its own CaseId.
    pool = [body(rng) for _ in range(min(rows, 200000))]
    out = sys.stdout
    out.write(",".join(COLUMNS) + "\n")
    chunk = []
    state = 12345
    for i in range(rows):
        state = (state * 1103515245 + 12345) & 0x7FFFFFFF
        chunk.append(f"C{i:08d},{pool[state % len(pool)]}\n")
        if len(chunk) == 10000:
            out.write("".join(chunk))
            chunk = []
    out.write("".join(chunk))


if __name__ == "__main__":
    main()
