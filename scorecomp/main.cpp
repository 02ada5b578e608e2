// scorecomp: compiles a score file (with its include file) into ASCII-file
// text on standard output.
#include "common/console.hpp"
#include "scorecomp/driver.hpp"
#include "scorecomp/lexer.hpp"
#include "scorecomp/output.hpp"
#include "scorecomp/parser.hpp"

int main(int argc, char** argv)
{
    using namespace scorecomp;

    common::out().setLineEnd(common::TextOut::LineEnd::CrLf);
    writeBanner();
    std::string fileName = takeOptions(argc, argv);
    if (!openSource(fileName)) {
        common::err().print("cannot open %s\n", fileName);
        leave(1);
    }
    if (readLine() < 0)
        leave(0);
    parse();
    finishCompilation();
}
