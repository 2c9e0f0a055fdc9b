#include "ConvertedDocument.h"

#include <gtest/gtest.h>

#include "converter/CFilterConverter.h"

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
