"""The guide and the help as a new user meets them, by the real mouse (`mouse`) or real keys alone
(`keys`), in French or English: the welcome guide read from its welcome page through its twelve
sections ("Précédent" on the first goes back to the welcome page, "Commencer" on the last closes
it), F1 on the home screen opens the guide, "Voir un exemple"; in the record, "?" opens the help
(its four sections and the whole legend, scrolled to and looked at), Escape closes it and gives the
focus back; F1 opens it again, Tab stays inside it, and its "Guide d’utilisation" opens the guide
over the record. Screenshots into OUT.
  LANGUAGE=en LANG=en_US.UTF-8 bash /work/shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" \
      tests/walk/help_walk.py en mouse OUT
Lines "CHECK ok" say what was seen; "FAULT" lines what was wrong."""
import sys, time
from walk import *
import common
from common import T, snap, check, desc, tab_to, same, summary, inside_window

LANG, MODE, OUT = sys.argv[1], sys.argv[2], sys.argv[3]
common.setup(LANG, OUT)
a = common.first_start()
SECTIONS = [("base", k) for k in ("dossier", "proches", "fiche", "liens", "rendre", "restaurer")] + \
           [("avance", k) for k in ("anonymiser", "evenements", "calques", "analyse", "clavier", "proteger")]


def press(ctl, what=""):
    if MODE == "mouse":
        check(inside_window(ctl), f"mouse: {what or desc(ctl)} is inside the window")
        click(ctl)
    else:
        if tab_to(ctl) is None:
            return False
        key("space")
    time.sleep(0.5)
    return True


def guide_open():
    return bool(find_all(a, name=T("guide.fermer"), role="push button"))


def help_open():
    return bool(find_all(a, name=T("aide.fermerAria"), role="push button"))


# 1. The welcome guide, opened by itself.
check(guide_open(), "the welcome guide opens by itself at the first arrival")
labels = [n for r, n in names(a) if r == "label"]
check(T("guide.intro")[:40] in " ".join(labels), "its welcome page reads the introduction")
snap(f"{LANG}-{MODE}-guide-accueil")
card = find(a, name=T("guide.base.titre"), timeout=5)
press(card, "the first chapter's card")
for i, (chapter, section) in enumerate(SECTIONS):
    title = T(f"guide.{chapter}.{section}.titre")
    pos = T("guide.position", n=i + 1, total=12)
    labels = [n for r, n in names(a) if r == "label"]
    check(pos in labels and title in labels, f"section {i + 1}: {pos!r} and its title {title!r}")
    check(T(f"guide.{chapter}.{section}.astuce")[:30] in " ".join(labels), f"section {i + 1}: its tip under {T('guide.astuce')!r}")
    check(bool(find_all(a, name=T("visite.bouton"), role="push button")), f"section {i + 1}: offers its tour")
    if i in (0, 8):
        snap(f"{LANG}-{MODE}-guide-section-{i + 1}")
    if i == 0:
        press(find(a, name=T("guide.precedent"), role="push button"), "Précédent")
        check(T("guide.intro")[:40] in " ".join(n for r, n in names(a) if r == "label"),
              "'Précédent' on the first section goes back to the welcome page")
        press(find(a, name=T("guide.base.titre"), timeout=5), "the first chapter's card")
    if i < 11:
        check(not find_all(a, name=T("guide.commencer"), role="push button"), f"section {i + 1}: no 'Commencer' yet")
        press(find(a, name=T("guide.suivant"), role="push button"), "Suivant")
check(not find_all(a, name=T("guide.suivant"), role="push button"), "section 12 has no 'Suivant'")
press(find(a, name=T("guide.commencer"), role="push button"), "Commencer")
time.sleep(0.5)
check(not guide_open(), "'Commencer' on section 12 closes the guide")

# 2. F1 on the home screen: the guide; "Voir un exemple".
key("F1", pause=1)
check(guide_open(), "F1 on the home screen opens the guide")
press(find(a, name=T("guide.voirExemple"), role="push button"), "Voir un exemple")
find(a, name=T("app.aide"), role="push button", timeout=30)
time.sleep(2)
check(not guide_open(), "the guide closed as the example opened")
snap(f"{LANG}-{MODE}-exemple")

# 3. "?" opens the help.
qm = find(a, name=T("app.aide"), role="push button")
press(qm, "the '?' button")
time.sleep(0.6)
check(help_open(), "'?' opens the help")
labels = [n for r, n in names(a) if r == "label"]
for k in ("aide.prise.titre", "aide.gestes.titre", "aide.savoir.titre", "aide.legende.titre"):
    check(T(k).upper() in labels, f"the help has the section {T(k)!r}")
check(("💡 " + T("aide.titre")) in labels, "its title reads 💡 + " + repr(T("aide.titre")))
snap(f"{LANG}-{MODE}-aide")
# The legend: one icon per entry, named by its label; the view scrolled down to it.
legend_labels = [k for k in common.CAT if k.startswith("notation.legende.")]
shown = [l for l in (T(k) for k in legend_labels) if l in labels]
check(len(shown) >= 20, f"the legend lists {len(shown)} of the catalogue's {len(legend_labels)} legend labels")
if MODE == "mouse":
    # The wheel over the memo's first heading, where a person's pointer rests.
    body = find(a, name=T("aide.prise.titre").upper(), role="label")
    wheel(body, notches=40, down=True, pause=0.8)
    seen = [l for l in (T(k) for k in legend_labels) for x in find_all(a, name=l, role="label") if inside_window(x)]
    check(len(seen) >= 20, f"the wheel brings the legend into view ({len(seen)} of its labels inside the window)")
else:
    # The memo after its two buttons takes the keyboard: End reads it down to the legend.
    f = tab_to(lambda f: f.name == T("aide.titre"), limit=6)
    check(f is not None, f"keys: Tab reaches the memo itself, named {T('aide.titre')!r}")
    key("End", pause=0.6)
snap(f"{LANG}-{MODE}-aide-legende")
key("Escape", pause=0.6)
check(not help_open(), "Escape closes the help")
f = common.focus()
check(f is not None and same(f, qm), f"the focus is back on '?' ({desc(f) if f else None})")

# 4. F1 in the record: the help again; Tab stays in it; its guide button.
key("F1", pause=0.8)
check(help_open(), "F1 in the record opens the help")
outside = []
for _ in range(8):
    key("Tab", pause=0.15)
    f = common.focus()
    if f is not None and f.name not in (T("guide.titre"), T("aide.fermerAria"), T("aide.titre")):
        outside.append(desc(f))
check(not outside, f"Tab stays inside the help ({outside[:3]})")
press(find(a, name=T("guide.titre"), role="push button"), "Guide d’utilisation")
time.sleep(0.6)
check(not help_open() and guide_open(), "the help gives way to the guide, over the record")
snap(f"{LANG}-{MODE}-guide-dossier")
check(not find_all(a, name=T("guide.voirExemple"), role="push button"), "in a record the guide offers no 'Voir un exemple'")
key("Escape", pause=0.6)
check(not guide_open(), "Escape closes the guide")
check(bool(find_all(a, name=T("app.aide"), role="push button")), "the record is still open")
summary()
