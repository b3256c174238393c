"""The person card walked three ways: opened with the halo's "Fiche" (real mouse), the focus on its
first field, the real wheel over "Symbole clinique", "Décédé(e)" pressed through the tree, "Nom"
set through the tree, a section opened through the tree, the household suggestions by real keys.
  bash /work/shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" tests/walk/cards_walk.py /tmp/cards
It prints what it saw and leaves screenshots /tmp/cards-*.png."""
import os, sys, time
from walk import *
import common

out = sys.argv[1]
common.setup("fr", os.path.dirname(os.path.abspath(out)))
a = app()
common.make_vault(a, common.T)
key("Escape")
click(find(a, name="+ Nouveau dossier"))
click(find(a, name="Prénom", role="text")); type_keys("Camille")
click(find(a, name="Nom", role="text")); type_keys("Exemple")
key("Return")
person = find(a, contains="Camille Exemple", role="push button", timeout=15)
person.queryComponent().grabFocus(); key("Return")
click(find(a, name="Fiche"))
time.sleep(0.8)
f = focused(a)
print("1. focus after Fiche:", f.getRoleName() if f else None, repr(f.name) if f else None)
card = find(a, name="Fiche du membre")
shot(out + "-1-ouverte.png")

# The real wheel over the life symbol list, the list not focused.
# Qt names a list on Linux by its value (its label is a relation): the life symbol's list reads
# "Personne née (par défaut)".
sym = find(card, name="Personne née (par défaut)", role="combo box")
first_name = find(card, name="Prénom", role="text")
y0 = extents(first_name)[1]
v0 = sym.name
wheel(sym, notches=3, down=True)
y1 = extents(first_name)[1]
v1 = sym.name
print("2. wheel over Symbole clinique: value", v0, "->", v1, "; card scrolled by", y0 - y1, "px")
shot(out + "-2-molette.png")

# "Décédé(e)" through the accessibility tree.
print("3. death date field before:", bool(find_all(card, name="Date de décès", role="text")))
press(card, name="Décédé(e)", role="check box")
time.sleep(0.5)
print("   death date field after:", bool(find_all(card, name="Date de décès", role="text")))
# "Nom" through the tree: the record bar names the index person.
type_into(find(card, name="Nom", role="text"), "Dupont")
time.sleep(0.5)
print("4. record bar after Nom set through the tree:", [n for r, n in names(a) if "Dupont" in (n or "")][:3])
shot(out + "-3-decede.png")

# Household by the real keyboard: a label typed for Camille, then her mother picks it by Down + Enter.
hdr = find(card, name="Foyer (vit sous le même toit)", role="push button")
print("   section title states before:", [str(x) for x in hdr.getState().getStates() if "EXPAND" in str(x)])
press(card, name="Foyer (vit sous le même toit)", role="push button")
print("   section title states after:", [str(x) for x in hdr.getState().getStates() if "EXPAND" in str(x)])
field = find(card, name="Foyer (vit sous le même toit)", role="text")
print("   household field at", extents(field))
field.queryComponent().grabFocus(); type_keys("Foyer maternel")
press(card, name="Ajouter ou relier une personne", role="push button")
press(card, name="Mère")
f = find(card, name="Prénom du nouveau membre", role="text")
print("   new member field at", extents(f))
f.queryComponent().grabFocus(); type_keys("Anne")
press(card, contains="Créer")
time.sleep(1.0)
mother = find(a, contains="Anne", role="push button", timeout=15)
click(mother)
time.sleep(0.8)
card = find(a, name="Fiche du membre")
print("5. card shows:", find(card, name="Prénom", role="text").queryText().getText(0, -1))
field = find(card, name="Foyer (vit sous le même toit)", role="text")
field.queryComponent().grabFocus()
time.sleep(0.5)
lst = find(card, name="Foyers déjà nommés dans ce dossier", role="list", timeout=5)
print("   suggestions in the tree:", [c.name for c in walk(lst) if c is not lst and showing(c)])
type_keys("Foy")
shot(out + "-4-suggestions.png")
key("Down")
f = focused(a)
print("   after Down, focus on:", f.getRoleName() if f else None, repr(f.name) if f else None)
key("Return")
time.sleep(0.5)
print("   household after Enter:", repr(field.queryText().getText(0, -1)))
f = focused(a)
print("   focus back on:", f.getRoleName() if f else None, repr(f.name) if f else None)
shot(out + "-5-foyer.png")
