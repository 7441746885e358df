#pragma once

#include <gmock/gmock.h>

#include <optional>
#include <string>
#include <vector>

#include "pager/hub_cache/local_db.h"
#include "pager/hub_cache/sql_statement.h"
#include "support/fresh_user.h"
#include "utils/files/locations.h"

namespace orvak::pager::test {

/// A user with a new, empty cache whose tables are made, held open by `db`.
struct HubCache : testing::Test {
    HubCache() {
        db.emplace();
        db->Create();
    }
    ~HubCache() override {
        db.reset();
        LocalDB::SetIdleCallback(nullptr);
        LocalDB::SetIdleCallbackMsg(std::nullopt);
    }

    static std::string DatabasePath() { return GetUserConfigFile("localhub.db"); }

    /// The rows of a query, each as its columns' texts joined by "|", NULL as "NULL".
    static std::vector<std::string> Rows(const std::string& sql) {
        SqlStatement query(sql);
        std::vector<std::string> rows;
        while (query.Step()) {
            std::string row;
            for (int column = 0; column < query.ColumnCount(); ++column) {
                if (column != 0) row += '|';
                row += query.IsNull(column) ? std::string("NULL") : std::string(query.ColumnText(column));
            }
            rows.push_back(row);
        }
        return rows;
    }
    static std::string Row(const std::string& sql) {
        const std::vector<std::string> rows = Rows(sql);
        return rows.empty() ? "none" : rows.front();
    }

    orvak::test::FreshUser user;
    std::optional<LocalDB> db;
};

}  // namespace orvak::pager::test
