#include "workfile/loop.hpp"

#include "common/console.hpp"
#include "workfile/read.hpp"

namespace workfile {

void readRecords(common::InFile& stream, const RecordLoop& loop)
{
    for (;;) {
        int id = readID(stream);
        if (stream.eof() || stream.error())
            loop.truncated();
        if (id == kEndRecord)
            return;
        if (static_cast<std::size_t>(id) < loop.readers.size() && loop.readers[id]) {
            loop.readers[id]();
        } else {
            common::out().print(kUnknownRecord, id);
            readPastRecord(stream);
        }
        if (loop.afterRecord)
            loop.afterRecord();
    }
}

}  // namespace workfile
