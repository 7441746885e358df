/*
 * Checks the property sheet rows that EditParams appends to an array: how many a class
 * contributes, their order and contents, and whether the names in them are parameters the element
 * answers to. Rows build up along the class chain, with the base's rows first, so a control's own
 * rows start at index 31.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string_view>

#include "skin/elements/controls/controls.h"
#include "skin/elements/macro_elem.h"

namespace orvak {
namespace {

size_t RowCount(const IElem& elem) {
    QXArray<IElemEditInfo> rows;
    elem.EditParams(rows);
    return rows.Count();
}

TEST(SkinPropertySheets, EachClassAddsItsRowsAfterItsBase) {
    EXPECT_EQ(RowCount(IElem()), 2u);
    EXPECT_EQ(RowCount(IMacroElem()), 9u);
    EXPECT_EQ(RowCount(IMenuElem()), 10u);
    EXPECT_EQ(RowCount(IWindowElem()), 31u);
    // Indexed by type number less one, so the entries must follow the order of the type numbers.
    // Type 1, for example, has 31 + 39 = 70 rows.
    const size_t ownRows[] = {39, 18, 12, 15, 14, 14, 15, 21, 11, 11, 26, 16};
    for (int type = 1; type <= 12; ++type) {
        const std::unique_ptr<IWindowElem> control = IWindowElem::type2elem(type, nullptr);
        EXPECT_EQ(RowCount(*control), 31 + ownRows[type - 1]) << type;
    }
}

TEST(SkinPropertySheets, RowsCarryTheirFieldsInOrder) {
    QXArray<IElemEditInfo> rows;
    IBarElem().EditParams(rows);
    EXPECT_EQ(rows[0].name, nullptr);
    EXPECT_STREQ(rows[0].caption, "ID");
    EXPECT_EQ(rows[0].type, IParamType::ParamLabel);
    EXPECT_STREQ(rows[4].name, "is-visible");
    // Skips the 31 rows of IWindowElem, which makes this the twelfth of the bar's own.
    const IElemEditInfo& angle = rows[31 + 11];
    EXPECT_STREQ(angle.name, "angle1");
    EXPECT_STREQ(angle.group, "config");
    EXPECT_EQ(angle.type, IParamType::ParamValue);
    EXPECT_EQ(angle.column, 1);
    EXPECT_EQ(angle.lastColumn, 1);
    EXPECT_STREQ(angle.condition, "use-angles");
    EXPECT_EQ(rows[rows.Count() - 1].lastColumn, IElemEditInfo::kToLineEnd);

    // A second call appends the rows again.
    IBarElem().EditParams(rows);
    EXPECT_EQ(rows.Count(), 2 * (31u + 16u));

    const IElemEditInfo blank;
    EXPECT_EQ(blank.column, -1);
    EXPECT_EQ(blank.lastColumn, -1);
    EXPECT_EQ(blank.name, nullptr);
}

TEST(SkinPropertySheets, SubclassesTakeOutOrMoveRowsOfTheirBase) {
    QXArray<IElemEditInfo> rows;
    IBrowserElem().EditParams(rows);
    int removed = 0;
    // A row taken out by a subclass stays in the array with a null group, so the row counts above
    // include it.
    for (const IElemEditInfo& row : rows) removed += row.group == nullptr;
    EXPECT_EQ(removed, 5);
    QXArray<IElemEditInfo> menuRows;
    IMenuElem().EditParams(menuRows);
    // Starts after the two rows of IElem; the others have lost their column and hold -1, the value
    // of a blank row.
    for (size_t i = 2; i < menuRows.Count(); ++i) EXPECT_EQ(menuRows[i].column, -1);
}

TEST(SkinPropertySheets, EveryNamedRowEditsAParameterTheElementKnows) {
    for (int type = 1; type <= 12; ++type) {
        const std::unique_ptr<IWindowElem> control = IWindowElem::type2elem(type, "c");
        QXArray<IElemEditInfo> rows;
        control->EditParams(rows);
        for (const IElemEditInfo& row : rows) {
            // Rows without a name, and those whose name begins with an exclamation mark, are not
            // looked up as parameters. The null check must come first, since the others read the
            // name.
            if (!row.name || !*row.name || row.name[0] == '!') continue;
            IParam param(row.name, "");
            control->GetParams({&param, 1});
            EXPECT_TRUE(param.handled) << type << " " << row.name;
        }
    }
}

}  // namespace
}  // namespace orvak
