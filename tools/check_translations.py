#!/usr/bin/env python3
"""Checks that the translations are complete: every text of the sources translated, none left
over from texts the sources no longer have, and the English texts free of Japanese.

usage: check_translations.py qt LUPDATE TS_FILE SOURCE...
       check_translations.py po XGETTEXT MSGMERGE PO_FILE SOURCE...

qt: runs lupdate over the sources (.cpp, .h, .ui) into a copy of the Qt Linguist file and
    fails on a message that is unfinished (new in the sources, or untranslated) or vanished or
    obsolete (gone from the sources), on a translation holding a Japanese character and on
    one whose place markers (%1, %2, ...) differ from its source's.
po: extracts the console texts of the engine's sources with xgettext, merges them into a copy of
    the gettext catalogue with msgmerge and fails on a message that is untranslated or fuzzy
    (new or changed in the sources) or obsolete (gone from them), on a translation with a byte
    above 0x7F and on one whose printf directives differ from its source's.
Prints every finding and exits 1 when there is one.
"""
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET

# Kana, kanji, Japanese punctuation and full-width forms.
JAPANESE = re.compile("[\u3000-\u303f\u3040-\u309f\u30a0-\u30ff\u4e00-\u9fff\uff00-\uffef]")
QT_MARKER = re.compile(r"%L?\d+")
PRINTF = re.compile(r"%(?:%|[-+ #0]*\d*(?:\.\d+)?(?:hh|h|ll|l|z|j|t|L)?[diouxXeEfFgGcsp])")


def check_qt(lupdate: str, ts_file: str, sources: list[str]) -> list[str]:
    with tempfile.TemporaryDirectory() as folder:
        copy = pathlib.Path(folder) / pathlib.Path(ts_file).name
        shutil.copyfile(ts_file, copy)
        run = subprocess.run([lupdate, "-silent", "-locations", "none", *sources, "-ts", str(copy)],
                             capture_output=True, text=True)
        if run.returncode != 0:
            return [f"lupdate failed: {run.stderr.strip()}"]
        root = ET.parse(copy).getroot()
    problems = []
    count = 0
    for context in root.iter("context"):
        name = context.findtext("name")
        for message in context.iter("message"):
            count += 1
            source = message.findtext("source") or ""
            translation = message.find("translation")
            kind = translation.get("type") if translation is not None else "unfinished"
            where = f"{name}: {source!r}"
            if kind in ("unfinished", "vanished", "obsolete"):
                problems.append(f"{where}: {kind}")
                continue
            # A message with plural forms (%n) is translated form by form.
            forms = [form.text or "" for form in translation.iter("numerusform")]
            for text in forms or [translation.text or ""]:
                if JAPANESE.search(text):
                    problems.append(f"{where}: the translation {text!r} holds Japanese")
                if sorted(QT_MARKER.findall(source)) != sorted(QT_MARKER.findall(text)):
                    problems.append(f"{where}: the translation {text!r} has other place markers")
    print(f"{ts_file}: {count} messages, {len(problems)} problems")
    return problems


def po_entries(text: str) -> list[dict]:
    """The entries of a catalogue: msgid, msgstr, flags and whether it is obsolete."""
    entries = []
    for block in re.split(r"\n\s*\n", text):
        entry = {"msgid": "", "msgstr": "", "flags": set(), "obsolete": False}
        field = None
        for line in block.splitlines():
            if line.startswith("#~"):
                entry["obsolete"] = True
                line = line[2:].strip()
            if line.startswith("#,"):
                entry["flags"].update(flag.strip() for flag in line[2:].split(","))
                continue
            if line.startswith("#") or not line.strip():
                continue
            match = re.match(r'^(msgid|msgstr)\s+(".*")$', line)
            if match:
                field = match.group(1)
                line = match.group(2)
            if field and line.startswith('"'):
                entry[field] += bytes(line[1:-1], "utf-8").decode("unicode_escape").encode("latin-1").decode("utf-8")
        if entry["msgid"] or entry["obsolete"]:
            entries.append(entry)
    return entries


def check_po(xgettext: str, msgmerge: str, po_file: str, sources: list[str]) -> list[str]:
    with tempfile.TemporaryDirectory() as folder:
        template = pathlib.Path(folder) / "messages.pot"
        merged = pathlib.Path(folder) / "merged.po"
        for command in ([xgettext, "--language=C++", "--from-code=UTF-8", "--keyword=_", f"--output={template}",
                         *sources],
                        [msgmerge, "--quiet", "--no-fuzzy-matching", f"--output-file={merged}", po_file,
                         str(template)]):
            run = subprocess.run(command, capture_output=True, text=True)
            if run.returncode != 0:
                return [f"{pathlib.Path(command[0]).name} failed: {run.stderr.strip()}"]
        entries = po_entries(merged.read_text(encoding="utf-8"))
    problems = []
    for entry in entries:
        where = repr(entry["msgid"])
        if entry["obsolete"]:
            problems.append(f"{where}: obsolete (no longer in the sources)")
        elif "fuzzy" in entry["flags"]:
            problems.append(f"{where}: fuzzy")
        elif not entry["msgstr"]:
            problems.append(f"{where}: untranslated")
        elif not entry["msgstr"].isascii():
            problems.append(f"{where}: the translation {entry['msgstr']!r} is not ASCII")
        elif PRINTF.findall(entry["msgid"]) != PRINTF.findall(entry["msgstr"]):
            problems.append(f"{where}: the translation {entry['msgstr']!r} has other printf directives")
    print(f"{po_file}: {len(entries)} messages, {len(problems)} problems")
    return problems


def main() -> int:
    if len(sys.argv) < 5 or sys.argv[1] not in ("qt", "po"):
        print(__doc__, file=sys.stderr)
        return 2
    if sys.argv[1] == "qt":
        problems = check_qt(sys.argv[2], sys.argv[3], sys.argv[4:])
    else:
        problems = check_po(sys.argv[2], sys.argv[3], sys.argv[4], sys.argv[5:])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
