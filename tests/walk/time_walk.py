"""The family at a chosen year and "since the last session", walked as a new user would, in the
language of WALK_LANG (fr or en; start the program in that language too, LANG=en_US.UTF-8 for
English), by the real mouse, real keys and the accessibility tree. Two sittings on one data folder:
  WALK_LANG=fr bash /work/shared/walk/run.sh build/app/duradozedi DIR tests/walk/time_walk.py OUT seance
      first start, the guide's "Voir un exemple", the example in 1960 (keys), about 1985 (the
      mouse drags the slider, keys finish), 2000 (the tree sets the slider's value), the print
      heading, today ("Aujourd'hui" clicked); then a consultation: a child added to Camille.
  build/tests/day_before DIR PASSWORD-FILE   (today's opening kept as the day before's)
  WALK_LANG=fr bash /work/shared/walk/run.sh build/app/duradozedi DIR tests/walk/time_walk.py OUT lendemain
      the vault unlocked, the example opened, "Depuis la dernière séance": the child and its link
      listed and marked, a row pressed through the tree, rows walked by keys, Escape.
Run from the worktree (it reads the catalogues). Screenshots OUT/time-LANG-*.png."""
import json, os, subprocess, sys, time
from walk import *
import common

ROOT = os.getcwd()
LANG = os.environ.get("WALK_LANG", "fr")
CAT = json.load(open(f"{ROOT}/resources/i18n/{LANG}.json"))
OUT = sys.argv[1] if len(sys.argv) > 1 else "/tmp/time"
PHASE = sys.argv[2] if len(sys.argv) > 2 else "seance"
os.makedirs(OUT, exist_ok=True)
PASSWORD = "correct horse battery 9"
problems = []


def T(k, **p):
    s = CAT[k]
    for n, v in p.items():
        s = s.replace("{" + n + "}", str(v))
    return s


def say(*m):
    print(*m, flush=True)


def check(ok, what):
    say(("ok   " if ok else "FAIL ") + what)
    if not ok:
        problems.append(what)


def snap(label):
    path = f"{OUT}/time-{LANG}-{label}.png"
    shot(path)
    say("   screenshot", os.path.basename(path))


def slider(a):
    return find(a, name=T("temps.curseur"), role="slider", timeout=20)


def year_of(a):
    return int(slider(a).queryValue().currentValue)


def year_line(a):
    found = [x for x in find_all(a, role="status bar") if (x.name or "").startswith(T("dates.familleEn", annee=""))]
    return found[0].name if found else ""


def canvas_person(a, first):
    c = find(a, role="canvas")
    for x in find_all(c, role="push button"):
        if (x.name or "").startswith(first + " "):
            return x
    return None


def describe(acc):
    try:
        return acc.description or ""
    except Exception:
        return ""


a = app()
this_year = time.localtime().tm_year

if PHASE == "seance":
    common.make_vault(a, T, PASSWORD)
    # The welcome guide opens by itself: "Voir un exemple" opens the example.
    click(find(a, name=T("guide.voirExemple"), timeout=15))
    s = slider(a)
    time.sleep(2.5)
    check(year_of(a) == this_year, f"the slider opens on today ({year_of(a)})")
    check(describe(s) == T("temps.aujourdhui"), f"the slider says today: {describe(s)!r}")
    snap("0-today")

    # 1960 by keys only: the slider takes Home, the field a typed year.
    s.queryComponent().grabFocus(); time.sleep(0.3)
    key("Home")
    check(year_of(a) == 1928, f"Home goes to the first dated birth ({year_of(a)})")
    key("Tab")
    f = focused(a)
    check(f is not None and f.name == T("temps.annee"), f"Tab reaches the year field ({f.name if f else None})")
    key("ctrl+a"); type_keys("1960"); key("Return", pause=1.0)
    check(year_of(a) == 1960, f"1960 typed in the field ({year_of(a)})")
    check(year_line(a).startswith(T("dates.familleEn", annee=1960)), f"line over the canvas: {year_line(a)!r}")
    jean = canvas_person(a, "Jean")
    check(jean is not None and T("temps.aria.age", age=2, annee=1960) in describe(jean),
          f"Jean spoken with his age in 1960: {describe(jean) if jean else None!r}")
    check(canvas_person(a, "Théo") is None, "Théo (born 1990) is not on the canvas in 1960")
    snap("1960")

    # About 1985 by the real mouse: the handle dragged, then arrows to the year.
    x, y, w, h = extents(s)
    lo, hi = 1928, this_year
    def at(v):
        return int(x + 7 + (w - 14) * (v - lo) / (hi - lo))
    subprocess.run(["xdotool", "mousemove", "--sync", str(at(1960)), str(y + h // 2), "mousedown", "1"], check=True)
    for v in range(1960, 1986, 5):
        subprocess.run(["xdotool", "mousemove", "--sync", str(at(v)), str(y + h // 2)], check=True); time.sleep(0.05)
    subprocess.run(["xdotool", "mouseup", "1"], check=True); time.sleep(0.6)
    dragged = year_of(a)
    check(abs(dragged - 1985) <= 3, f"the drag lands near 1985 ({dragged})")
    for _ in range(abs(1985 - dragged)):
        key("Right" if dragged < 1985 else "Left", pause=0.15)
    time.sleep(0.6)
    check(year_of(a) == 1985, f"arrows finish at 1985 ({year_of(a)})")
    check(canvas_person(a, "Sophie") is not None and canvas_person(a, "Théo") is None,
          "1985: Sophie (born 1985) drawn, Théo (1990) not yet")
    snap("1985")

    # 2000 through the accessibility tree: the slider's value set as a screen reader does.
    s.queryValue().currentValue = 2000
    time.sleep(1.0)
    check(year_of(a) == 2000, f"the tree sets 2000 ({year_of(a)})")
    henri = canvas_person(a, "Henri")
    check(henri is not None and "décéd" not in (henri.name or "") and "died" not in (henri.name or ""),
          f"Henri (died 2012) spoken alive in 2000: {henri.name if henri else None!r}")
    check(canvas_person(a, "Malo") is None, "Malo (born 2013) not on the canvas in 2000")
    say("   line:", year_line(a))
    snap("2000")
    # The print preview of that year: its heading says so.
    key("ctrl+p", pause=1.5)
    heading = find_all(a, contains=T("dates.familleEnDe", annee=2000, nom="").rstrip())
    check(bool(heading), "the print preview's heading names the year 2000")
    snap("2000-print")
    key("Escape", pause=0.8)

    # Today again: "Aujourd'hui" by the real mouse.
    click(find(a, name=T("temps.aujourdhui"), role="push button"))
    time.sleep(0.8)
    check(year_of(a) == this_year, f"today again ({year_of(a)})")
    check(canvas_person(a, "Malo") is not None and year_line(a) == "", "today: Malo back, no line over the canvas")
    snap("today")

    # The consultation: a child for Camille and Alex, named Lina.
    p = canvas_person(a, "Camille")
    p.queryComponent().grabFocus(); key("Return", pause=0.8)
    pill = find(a, name=T("lien.type.enfant"), role="push button", timeout=5)
    click(pill); time.sleep(0.6)
    opts = [o for o in find_all(a, role="push button") if (o.name or "").startswith(T("lien.choix.avec", nom="Alex"))]
    if opts:
        click(opts[0])
    time.sleep(0.8)
    type_keys("Lina"); key("Return", pause=1.0)
    key("Escape")
    check(canvas_person(a, "Lina") is not None, "Lina added to the example")
    snap("consultation")
else:
    pw = find(a, role="password text", timeout=20)
    click(pw); type_keys(PASSWORD); key("Return", pause=3)
    card = find(a, contains="Camille Exemple", role="list item", timeout=20)
    click(card)
    toggle = find(a, name=T("seance.bouton"), timeout=20)
    time.sleep(2.5)
    click(toggle)
    time.sleep(1.0)
    rows = [r for r in find_all(a, role="push button")
            if (r.name or "").startswith(T("changements.personneAjoutee", nom="").rstrip())
            or (r.name or "").startswith(T("changements.lienAjoute", lien="").rstrip())]
    say("   rows:", [r.name for r in rows])
    check(any("Lina" in (r.name or "") for r in rows), "the child added yesterday is listed")
    status = [x.name for x in find_all(a, contains=T("seance.depuis", jour="").split("{")[0][:12])]
    say("   status:", status)
    snap("lendemain")
    # A row pressed through the tree selects its person: the halo shows.
    lina = [r for r in rows if (r.name or "").startswith(T("changements.personneAjoutee", nom="Lina"))]
    if lina:
        act_ = lina[0].queryAction(); act_.doAction(0); time.sleep(0.8)
    check(bool(find_all(a, name=T("halo.fiche"), role="push button")), "the row selected Lina (her halo is up)")
    snap("lendemain-ligne")
    # Rows by keys: the first row focused, Down to the next, Escape closes the panel.
    rows[0].queryComponent().grabFocus(); time.sleep(0.3)
    key("Down")
    f = focused(a)
    check(f is not None and f.name == rows[1].name if len(rows) > 1 else True,
          f"Down moves to the next row ({f.name if f else None})")
    key("Escape")
    left = [r for r in find_all(a, role="push button") if r.name in [x.name for x in rows]]
    check(not left, "Escape closed the panel (its rows are gone)")
    f = focused(a)
    check(f is not None and f.name == T("seance.bouton"), f"the focus is back on the toggle ({f.name if f else None})")
    snap("lendemain-ferme")

say("problems:", problems if problems else "none")
