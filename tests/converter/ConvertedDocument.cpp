#include "ConvertedDocument.h"

#include <gtest/gtest.h>

#include "converter/CFilterConverter.h"

std::string readAll(CReader* reader)
{
    std::string out;
    char piece[65536];
    for (std::int32_t n; (n = reader->read(piece, sizeof piece)) > 0;) out.append(piece, static_cast<std::size_t>(n));
    return out;
}

std::string convertFile(const std::string& path, std::int32_t code)
{
    Document document(path);
    FileParsers::CFilterConverter converter(document.record());
    EXPECT_TRUE(converter.isOpen()) << path;
    converter.setOutputFormat(code);
    converter.convert();
    EXPECT_TRUE(converter.isFinished());
    EXPECT_EQ(converter.client().filter(), nullptr);
    return readAll(converter.openOutputReader());
}
