// A table of cases: each row has a title, which names the row's test and is
// what GoogleTest prints for it.
#pragma once

#include <ostream>
#include <string>

namespace table {

// What GoogleTest prints for a row: its title.  A file whose rows are in a
// namespace of its own says `using table::operator<<;` there.
template <typename Row>
auto operator<<(std::ostream& os, const Row& row) -> decltype(os << row.title)
{
    return os << row.title;
}

// The name of a row's test: INSTANTIATE_TEST_SUITE_P(..., table::by_title()).
struct by_title {
    template <typename TestParamInfo>
    std::string operator()(const TestParamInfo& test) const
    {
        return test.param.title;
    }
};

}  // namespace table
