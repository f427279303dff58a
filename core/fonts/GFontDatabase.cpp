#include "GFontDatabase.h"

GFontDatabase::GFontDatabase(GRenderSession* session) noexcept : session_(session) {}

GFontDatabase::~GFontDatabase()
{
    clear();
}

void GFontDatabase::clear()
{
    loadedFileName_ = RWWString();
    ++clears_;
}
