#include "workfile/loop.hpp"

#include "common/console.hpp"

namespace workfile {

int nextRecordID(common::InFile& stream)
{
    int id = readID(stream);
    return stream.eof() || stream.error() ? -1 : id;
}

void unknownRecord(int id)
{
    common::out().print(kUnknownRecord, id);
}

void checkWorkHeader(common::Conversion& c)
{
    if (readQuimbalaHeader(c.source) == 0)
        common::failConversion(c, kNotAWorkFile, "");
}

void truncatedWorkFile(common::Conversion& c)
{
    common::sourceEndedEarly(c, kTruncatedFile);
}

void readableTwice(common::Conversion& c)
{
    if (!c.source.makeRewindable())
        common::failConversion(c, c.form.cannotOpenSource, c.names.source);
}

}  // namespace workfile
