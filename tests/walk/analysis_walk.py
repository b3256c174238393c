"""The example record and its analysis, as a new user meets them, one of three ways — the real mouse
(`mouse`), real keys alone (`keys`: Tab, arrows, Space, Enter, Escape) or the accessibility tree
(`tree`) — in French or English: first start, the welcome guide's "Voir un exemple", the "Analyse"
toggle, each counter made active in turn (a screenshot each), the timeline read, each missing-data
and inconsistency row made active, Escape twice (the item let go, then the panel closed, the focus
back on the toggle). What the panel says is compared with `duradozedi-cli analyse` of the same
example (CLI = the command-line program, beside the app in the build).
  LANGUAGE=fr LANG=fr_FR.UTF-8 CLI=build/cli/duradozedi-cli bash /work/shared/walk/run.sh \
      build/app/duradozedi "$(mktemp -d)" tests/walk/analysis_walk.py fr mouse OUT
Lines "CHECK ok" say what was seen; "FAULT" lines what was wrong."""
import json, os, subprocess, sys, tempfile, time
from walk import *
import common
from common import T, snap, check, desc, tab_to, same, is_checked, summary, inside_window

LANG, MODE, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
common.setup(LANG, OUT)
CLI = os.environ.get("CLI", os.path.join(common.HERE, "..", "..", "build", "cli", "duradozedi-cli"))


def expected():
    with tempfile.TemporaryDirectory() as d:
        f = os.path.join(d, "exemple.json")
        with open(f, "w") as out:
            subprocess.run([CLI, "example", "--lang", LANG], check=True, stdout=out)
        r = subprocess.run([CLI, "analyse", f, "--lang", LANG], check=True, capture_output=True, text=True)
        return json.loads(r.stdout)


want = expected()
a = common.first_start()


def act(target, what=""):
    """Presses a control the walk's way."""
    if MODE == "mouse":
        if not inside_window(target):
            panel = find(a, name=T("analyse.panneau.aria"), timeout=3)
            for _ in range(12):
                if inside_window(target):
                    break
                x, y, w, h = extents(target)
                wheel(panel, notches=2, down=y > window_box()[1] + window_box()[3] // 2, pause=0.3)
            check(inside_window(target), f"mouse: {what or desc(target)} is brought into the window by the wheel")
        click(target)
    elif MODE == "tree":
        ac = target.queryAction()
        names_ = [ac.getName(i) for i in range(ac.nActions)]
        for w in ("Toggle", "toggle", "Press", "press", "click"):
            if w in names_:
                ac.doAction(names_.index(w)); break
        else:
            ac.doAction(0)
        time.sleep(0.5)
    else:
        if tab_to(target) is None:
            return False
        key("space")
    time.sleep(0.4)
    return True


window_box = common.window_box

# 1. The welcome guide opened by itself: "Voir un exemple".
ex = find(a, name=T("guide.voirExemple"), role="push button", timeout=15)
act(ex)
find(a, name=T("app.aide"), role="push button", timeout=30)
time.sleep(2)
snap(f"{LANG}-{MODE}-exemple")
toggle = find(a, name=T("analyse.panneau.titre"), role="check box", timeout=10)
check(not is_checked(toggle), "the Analyse toggle starts unpressed")

# 2. The panel.
act(toggle, "the Analyse toggle")
time.sleep(0.8)
panel = find_all(a, name=T("analyse.panneau.aria"))
check(bool(panel), f"the panel named {T('analyse.panneau.aria')!r} is shown")
check(is_checked(toggle), "the Analyse toggle reads pressed")
snap(f"{LANG}-{MODE}-panneau")
panel = panel[0] if panel else a


def rows():
    return [r for r in find_all(panel, role="check box")]


def row_name(libelle, n):
    return T("analyse.panneau.ligne", libelle=libelle, n=n)


seen = [r.name for r in rows()]
log("rows:", seen)
expect_rows = [row_name(c["libelle"], c["n"]) for c in want["compteurs"]] + \
              [row_name(f["libelle"], f["n"]) for f in want["incoherences"]] + \
              [row_name(f["libelle"], f["n"]) for f in want["manques"]] + \
              [c["texte"] for c in want.get("coincidences", [])]
check(seen == expect_rows, f"the rows, in order, with their counts in their names: {seen}")

# 3. Each row made active in turn, looked at, and let go.
for kind, items in (("compteur", want["compteurs"]), ("incoherence", want["incoherences"]), ("manque", want["manques"]),
                    ("coincidence", want.get("coincidences", []))):
    for item in items:
        # A coincidence is read out as its text alone: it has no count.
        name = item["texte"] if kind == "coincidence" else row_name(item["libelle"], item["n"])
        found = [r for r in rows() if r.name == name]
        if not check(bool(found), f"{kind} row {name!r} is in the panel"):
            continue
        r = found[0]
        d = r.description or ""
        if item.get("aide"):
            check(d == item["aide"], f"{name!r}: its description is its help text")
        else:
            check(d == T("analyse.panneau.isoler"), f"{name!r}: its description says what pressing does ({d!r})")
        act(r, name)
        time.sleep(0.6)
        r = [x for x in rows() if x.name == name][0]
        check(is_checked(r), f"{name!r} reads pressed once made active")
        others = [x.name for x in rows() if x.name != name and is_checked(x)]
        check(not others, f"{name!r}: no other row reads pressed ({others})")
        if not item.get("aide"):
            check((r.description or "") == T("analyse.panneau.montrer"), f"{name!r}: pressed, it says it shows the whole family again")
        snap(f"{LANG}-{MODE}-{kind}-{item['cle'][:40]}")
        # Let it go: the same row again (a press, Space), as the user would.
        if MODE == "keys":
            f = focused(a)
            check(f is not None and f.name == name, f"keys: the focus stays on {name!r} ({desc(f) if f else None})")
            key("space")
        else:
            act(r, name)
        time.sleep(0.5)
        check(not any(is_checked(x) for x in rows()), f"{name!r} let go: no row reads pressed")

# 4. The timeline, the patterns, the notable bonds, as read out.
labels = [x.name for x in find_all(panel, role="label") if x.name]
timeline = [f"{e['affiche']} — {e['texte']}" for e in want["chronologie"]]
got = [l for l in labels if l in timeline]
check(got == timeline, f"the timeline reads its {len(timeline)} entries in order (read {len(got)})")
print("timeline first:", got[:3], "last:", got[-2:])
for s in want["schemas"]:
    check(f"{s['texte']} — {s['detail']}" in labels, f"pattern read: {s['texte']} — {s['detail']}")
for l in want["liensMarquants"]:
    check(l["texte"] in labels, f"notable bond read: {l['texte']}")
check(T("analyse.panneau.coincidencesNote") in labels, "the coincidences come with their note")
last = find_all(panel, name=timeline[-1]) if timeline else []
if last and MODE == "mouse":
    wheel(panel, notches=30, down=True, pause=0.5)
snap(f"{LANG}-{MODE}-chronologie")
if MODE == "mouse":
    wheel(panel, notches=40, down=False, pause=0.5)

# 5. Escape twice: a counter active, the first Escape lets it go, the second closes the panel.
first = [r for r in rows() if r.name == expect_rows[0]][0]
act(first, expect_rows[0])
time.sleep(0.5)
check(is_checked([r for r in rows() if r.name == expect_rows[0]][0]), "a counter made active again before Escape")
if MODE == "mouse":
    # A person's Escape goes where the keyboard focus is: after a click on a row, the row.
    pass
key("Escape", pause=0.6)
still = find_all(a, name=T("analyse.panneau.aria"))
check(bool(still), "the first Escape leaves the panel open")
check(not any(is_checked(x) for x in rows()), "the first Escape lets the counter go")
snap(f"{LANG}-{MODE}-echap-1")
key("Escape", pause=0.6)
check(not find_all(a, name=T("analyse.panneau.aria")), "the second Escape closes the panel")
toggle = find(a, name=T("analyse.panneau.titre"), role="check box", timeout=5)
check(not is_checked(toggle), "the toggle reads unpressed once the panel is closed")
f = common.focus()
if MODE == "tree":
    # Pressed through the tree, the panel never had the keyboard: it stays where it was, on something named.
    check(f is not None and bool(f.name), f"the keyboard focus is on a named control ({desc(f) if f else None})")
else:
    check(f is not None and same(f, toggle), f"the focus is back on the toggle ({desc(f) if f else None})")
snap(f"{LANG}-{MODE}-echap-2")
summary()
