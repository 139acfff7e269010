#!/usr/bin/env python3
"""Writes one input shape of `kelda group` to standard output, about SIZE bytes.

    input_shapes.py SHAPE SIZE

Shapes (CSV rows are APC episodes the sample data groups):
  sorted          CSV, spells of two episodes, rows of each spell together
  apart           CSV, the rows of every spell apart (S2, S1, S2): every spell comes back
  apart_once      CSV, sorted but for one spell that comes back at the very end
  unclosed_quote  CSV whose fourth row opens a quote that never closes
  empty_ids       CSV with 100,000 rows without a SpellId among the others
  semicolons      CSV separated by ";"
  numbers         JSON lines with "Age":45 (a number) and "Diagnosis":"I219"
  one_line        one JSON line of SIZE bytes
  csv_one_line    CSV whose second row is one line of SIZE bytes, the rows after it sorted
"""
import sys

HEADER = "SpellId,Id,PROCODET,Age,SEX,CLASSPAT,ADMIMETH,MAINSPEF,TRETSPEF,Diagnosis_1,Diagnosis_2,Procedure_1\n"


def row(spell, episode, sep=","):
    return sep.join((f"S{spell:09d}", f"E{spell:09d}{episode}", "RXX01", "45", "1", "1", "11",
                     "100", "100", "I219", "I10X", "K401")) + "\n"


def csv_rows(size, sep=","):
    written = 0
    spell = 0
    while written < size:
        block = "".join(row(spell + i, e, sep) for i in range(1000) for e in (1, 2))
        spell += 1000
        written += len(block)
        yield block


def main():
    shape, size = sys.argv[1], int(sys.argv[2])
    out = sys.stdout
    if shape == "one_line":
        out.write('{"Group":"APC","Spell":{"Id":"S1","Note":"')
        chunk = "x" * (1 << 20)
        for _ in range(size >> 20):
            out.write(chunk)
        out.write('","Episodes":[]}}\n')
        return
    if shape == "numbers":
        written = 0
        spell = 0
        while written < size:
            block = "".join(
                '{"Group":"APC","Spell":{"Id":"S%d","Episodes":[{"Id":"E%d","SpellId":"S%d",'
                '"PROCODET":"RXX01","Age":45,"SEX":"1","CLASSPAT":"1","ADMIMETH":"11",'
                '"MAINSPEF":"100","TRETSPEF":"100","Diagnosis":"I219","Procedure":["K401"]}]}}\n'
                % (spell + i, spell + i, spell + i) for i in range(1000))
            spell += 1000
            written += len(block)
            out.write(block)
        return
    if shape == "csv_one_line":
        out.write(HEADER + row(0, 1) + "S000000000,E0,")
        chunk = "x" * (1 << 20)
        for _ in range(size >> 20):
            out.write(chunk)
        out.write("\n")
        for block in csv_rows(1 << 20):
            out.write(block)
        return
    sep = ";" if shape == "semicolons" else ","
    out.write(HEADER.replace(",", sep))
    if shape == "apart":
        written = 0
        spell = 0
        while written < size:
            block = "".join(row(spell + i, 1) + row(spell + i + 1, 1) + row(spell + i, 2) +
                            row(spell + i + 1, 2) for i in range(0, 2000, 2))
            spell += 2000
            written += len(block)
            out.write(block)
        return
    rows = csv_rows(size, sep)
    if shape == "unclosed_quote":
        out.write(row(0, 1) + row(0, 2) + 'S000000001,E1,RXX01,45,1,1,11,100,"100,I219,I10X,K401\n')
    empty = 100000 if shape == "empty_ids" else 0
    for block in rows:
        if empty:
            out.write(",E,RXX01,45,1,1,11,100,100,I219,I10X,K401\n" * 100)
            empty -= 100
        out.write(block)
    if shape == "apart_once":
        out.write(row(0, 3))


if __name__ == "__main__":
    main()
