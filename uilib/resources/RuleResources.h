#pragma once
// The questions, notices and conflict messages of the paper, two-sided
// printing, output bin and finishing rules.

#define DRVUI_RULE_STRINGS                                                                                   \
    {5101, u"Two-sided printing is not possible with this media type. Turn two-sided printing off?"},       \
        {5102, u"Two-sided printing is not possible with this paper size. Turn two-sided printing off?"},   \
        {5103, u"The selected paper source cannot feed this media type. Keep the media type?"},             \
        {5104, u"The selected paper source cannot feed this paper size. Keep the paper size?"},             \
        {5105, u"The selected paper source cannot feed the current media type."},                           \
        {5106, u"The selected paper source cannot feed the current paper size."},                           \
        {5111, u"Not available with this paper size."},                                                     \
        {5112, u"Not available with this media type."},                                                     \
        {5116, u"Not available with this paper size."},                                                     \
        {5117, u"Not available while stapling."},                                                           \
        {5118, u"Stapling is not possible with this paper size and orientation."},                          \
        {5138, u"Stapling is not possible with this media type. Turn stapling off?"},                       \
        {5140, u"The selected output bin cannot take this paper size. Use the top bin?"},                   \
        {5141, u"The selected output bin cannot take this media type. Use the top bin?"},                   \
        {5142, u"Not available with this paper size."},                                                     \
        {5143, u"Not available with this media type."},                                                     \
        {5145, u"Not available with this media type."},                                                     \
        {5152, u"The staples may be placed on the wrong edge with two-sided printing. Continue?"},          \
        {5154, u"This output bin is not available with the current device settings. Use the top bin?"},    \
        {5302, u"Stapled jobs are delivered to the stapling bin."},                                         \
        {5303, u"Stapled jobs are delivered to the stapler unit's bin."},                                   \
        {5304, u"Bound jobs are delivered to the binding bin."},                                            \
        {5402, u"The binder cannot take this paper size. Continue?"},                                       \
        {5403, u"The binder cannot take this media type. Continue?"},                                       \
        {5405, u"Binding needs the duplex unit."},                                                          \
        {5406, u"Not available while binding."},                                                            \
        {5407, u"The binding edge may not suit this paper with two-sided printing. Continue?"},             \
        {11902, u"Booklet printing needs two-sided printing."},
