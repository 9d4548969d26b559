// Short strings: the program's fixed-length texts in the Windows-1251 code page.
#include "ShortString.h"

#include <gtest/gtest.h>

TEST(ShortStrings, KeepTheFirstCharactersAndConvertTheWholeCodePage) {
    ShortString<15> title = "Прямоугольник-длинное";
    EXPECT_EQ(title.Length(), 15);
    EXPECT_EQ(title.ToUnicode(), QString::fromUtf8("Прямоугольник-д"));
    title = "Круг";
    EXPECT_EQ(title.Length(), 4);
    EXPECT_EQ(title.Bytes(), std::string("\xCA\xF0\xF3\xE3"));

    // Every byte but the one unassigned (0x98) survives the way through Unicode.
    for (int byte = 1; byte < 256; ++byte) {
        if (byte == 0x98) {
            continue;
        }
        const std::string one(1, char(byte));
        EXPECT_EQ(UnicodeToCp1251(Cp1251ToUnicode(one)), one) << byte;
    }
    EXPECT_EQ(Cp1251ToUnicode("\xA8\xB8\xB9\x88"), QString::fromUtf8("Ёё№€"));
    EXPECT_EQ(UnicodeToCp1251(QString::fromUtf8("日本")), "??");
}
