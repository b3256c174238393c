"""A double click on a person (real mouse) gives the card's first field the focus; the link card's
fields as the tree reads them (no placeholder as description or value), a date set through the tree,
its type by real keys.
  bash /work/shared/walk/run.sh build/app/duradozedi "$(mktemp -d)" tests/walk/link_walk.py /tmp/link"""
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
click(person, double=True)
time.sleep(0.8)
f = focused(a)
print("1. focus after a double click:", f.getRoleName() if f else None, repr(f.name) if f else None)
card = find(a, name="Fiche du membre")
# A partner, through the card's relation menu.
press(card, name="Ajouter ou relier une personne", role="push button")
press(card, name="Conjoint·e")
f = find(card, name="Prénom du nouveau membre", role="text")
f.queryComponent().grabFocus(); type_keys("Sam")
press(card, contains="Créer")
time.sleep(1.0)
link = find(a, name="Lien de couple entre Camille Exemple et Sam", role="push button")
link.queryComponent().grabFocus(); key("Return")
time.sleep(0.8)
lcard = find(a, name="Fiche de la relation", timeout=5)
for fld in find_all(lcard, role="text"):
    print("2. field", repr(fld.name), "description:", repr(fld.description), "value:", repr(fld.queryText().getText(0, -1)))
shot(out + "-1-lien.png")
# The union's date set through the tree, the line label follows.
date = find(lcard, name="Mariage", role="text")
type_into(date, "1985")
time.sleep(0.5)
print("3. after the date through the tree:", [x.name for x in find_all(lcard, contains="Sur le trait")])
# The structural type by real keys: focus on the list, Down.
typ = find(lcard, name="Mariage", role="combo box")
find(lcard, name="Supprimer", role="push button").queryComponent().grabFocus()
key("Tab")
f = focused(a)
print("   after Tab from Supprimer:", f.getRoleName() if f else None, repr(f.name) if f else None)
key("Down")
time.sleep(0.5)
f = focused(a)
print("4. focus:", f.getRoleName() if f else None, repr(f.name) if f else None)
print("   structural type after Down:", [x.name for x in find_all(lcard, role="combo box")][:2],
      [x.name for x in find_all(lcard, contains="Sur le trait")], [x.name for x in find_all(lcard, role="label") if x.name in ("Début", "Mariage", "Fiançailles")])
shot(out + "-2-lien.png")
