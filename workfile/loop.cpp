/*
 * Fetches record IDs for the record loop and reports unknown types.
 */
#include "workfile/loop.hpp"

#include "common/console.hpp"

namespace workfile {

int nextRecordID(common::InFile& stream)
{
    int id = readID(stream);
    // readID gives 0 at the end too, so only the stream's state shows the failure.
    return stream.eof() || stream.error() ? -1 : id;
}

void unknownRecord(int id)
{
    common::out().print(kUnknownRecord, id);
}

}  // namespace workfile
