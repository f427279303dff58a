/*
 * Keeps the request's provider, instance and text for the concrete query.
 */
#include "GProviderQuery.h"

GProviderQuery::GProviderQuery(GOutputProvider* provider, GDriverInstance* instance, const RWWString& text)
    : provider_(provider), instance_(instance), text_(text)
{
}

GProviderQuery::~GProviderQuery() = default;
