// Opening the example twice opens the same record, with the user's edits.
#include <gtest/gtest.h>

#include "i18n/language.h"
#include "storage/example_store.h"
#include "storage_fixture.h"

using namespace genogram;
using namespace genogram::storage;
using genogram::storage::testing::StorageFixture;

class ExampleStoreTest : public StorageFixture {};

TEST_F(ExampleStoreTest, FoundAgainWithItsEditsThenBuiltAfresh) {
    i18n::setLanguage("fr");
    ASSERT_TRUE(store->createRecord({"Alix", "Durand", "1990"}).ok());
    auto first = findOrCreateExample(*store);
    ASSERT_TRUE(first.ok()) << first.failure().key;
    EXPECT_TRUE(first.value().created);

    auto record = store->getRecord(first.value().id).value();
    ASSERT_TRUE(record);
    EXPECT_EQ(record->exemple, true);
    EXPECT_EQ(record->firstName, "Camille");
    EXPECT_EQ(record->lastName, "Exemple");
    EXPECT_EQ(record->birthDate, "1985-06-15");
    EXPECT_EQ(record->document.nodes.size(), 42u);

    // The user edits the example: the next request opens it as it stands.
    record->document.nodes.pop_back();
    ASSERT_TRUE(store->saveRecord(*record).ok());
    auto again = findOrCreateExample(*store);
    ASSERT_TRUE(again.ok());
    EXPECT_FALSE(again.value().created);
    EXPECT_EQ(again.value().id, first.value().id);
    EXPECT_EQ(store->getRecord(again.value().id).value()->document.nodes.size(), 41u);
    EXPECT_EQ(store->listRecords().value().size(), 2u);

    // Deleted from the list, it is built fresh at the next request.
    ASSERT_TRUE(store->deleteRecord(first.value().id).ok());
    auto fresh = findOrCreateExample(*store);
    ASSERT_TRUE(fresh.ok());
    EXPECT_TRUE(fresh.value().created);
    EXPECT_NE(fresh.value().id, first.value().id);
    EXPECT_EQ(store->getRecord(fresh.value().id).value()->document.nodes.size(), 42u);
}
