#pragma once
// Every record of sdk/lumo3d.h, field by field, with the offset the header gives it and the
// offset the service's own layout gives it. The tests hold the header, lumo3d.inc and
// docs/records.md against this table. Parameter blocks have no layout in the service apart
// from the code that reads them, so their reference is the header, whose blocks the call tests
// hold against what the service reads.

#include <cstddef>
#include <string>
#include <vector>

#include "resident/service_functions.hpp"

namespace lumo3d::testing {

struct FieldRow {
    std::string record;
    std::string field;
    std::size_t header = 0;
    std::size_t reference = 0;
};

struct SizeRow {
    std::string record;
    std::size_t header = 0;
    std::size_t reference = 0;
};

struct FunctionRow {
    std::string name;  // as lumo3d.h and lumo3d.inc spell it
    unsigned number = 0;
    ServiceFunction service{};  // the service's own name for it
};

const std::vector<FieldRow>& sdk_fields();
const std::vector<SizeRow>& sdk_sizes();
const std::vector<FunctionRow>& sdk_functions();

}  // namespace lumo3d::testing
