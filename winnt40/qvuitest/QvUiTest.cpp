// A user-interface library whose answers come from the state directory's
// qvuitest.ini, keyed by the name this copy was installed under.
#include "UiContext.h"

#include "GAttributeComposite.h"
#include "GSettingKeys.h"
#include "GValueAttribute.h"

#include "winshim/control.h"
#include "winshim/dllmain.h"
#include "winshim/propsheet.h"

#include <dlfcn.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#define QVUI_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

constexpr WORD pageTemplate = 100;

// Kept from process attach because UI_INITIALIZE puts it into each page, where it names the module
// that holds the dialog template.
HINSTANCE self = nullptr;

BOOL DllMain(HINSTANCE instance, DWORD reason, void*)
{
    if (reason == DLL_PROCESS_ATTACH)
        self = instance;
    return TRUE;
}

// "libqvuia.so" -> "qvuia".
std::string ownName()
{
    Dl_info info{};
    // dladdr looks up the library that contains this very function, so a copy of the file under
    // another name reports that other name.
    if (!dladdr(reinterpret_cast<const void*>(&ownName), &info) || !info.dli_fname)
        return {};
    std::string name = info.dli_fname;
    // Without a slash rfind gives npos, and npos + 1 wraps to 0, so the whole name is kept.
    name = name.substr(name.rfind('/') + 1);
    if (name.rfind("lib", 0) == 0)
        name = name.substr(3);
    if (const std::size_t dot = name.find('.'); dot != std::string::npos)
        name = name.substr(0, dot);
    return name;
}

std::map<std::string, std::string> scenario()
{
    std::map<std::string, std::string> values;
    std::ifstream in(winshim::stateDir() + "/qvuitest.ini");
    // For the copy named qvuia the line "qvuia.pages=2" yields key "pages" and value "2"; lines
    // with another prefix or no equals sign are skipped.
    const std::string prefix = ownName() + ".";
    std::string line;
    while (std::getline(in, line)) {
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos || line.rfind(prefix, 0) != 0)
            continue;
        // A repeated key keeps its last line. Nothing is trimmed, so spaces around the equals sign
        // become part of the key or the value.
        values[line.substr(prefix.size(), eq - prefix.size())] = line.substr(eq + 1);
    }
    return values;
}

std::string setting(const char* key, const char* fallback)
{
    // The file is read again at every lookup, so a test can change the answers between two calls.
    const auto values = scenario();
    const auto it = values.find(key);
    return it == values.end() ? fallback : it->second;
}

int number(const char* key, const char* fallback)
{
    // atoi reads decimal only and gives 0 for text that does not start with a number.
    return std::atoi(setting(key, fallback).c_str());
}

void record(const std::string& what)
{
    // Opened for appending and closed again on each call, so copies under different names share
    // one log and the line is written out on return.
    std::ofstream out(winshim::stateDir() + "/qvuitest.log", std::ios::app);
    out << ownName() << ' ' << what << '\n';
}

UI_CONTEXT* contextOf(HWND window)
{
    // The chain runs from the window's DWLP_USER to the page, and from the page's lParam to its
    // data. UI_INITIALIZE does not set lParam, so that link is the host's to fill; a null link
    // gives a null context.
    auto* page = reinterpret_cast<PROPSHEETPAGEW*>(GetWindowLongPtrW(window, DWLP_USER));
    auto* data = page ? reinterpret_cast<UI_PAGEDATA*>(page->lParam) : nullptr;
    return data ? data->context : nullptr;
}

void setCopies(GAttributeComposite* tree)
{
    if (auto* value = tree ? dynamic_cast<GValueAttribute*>(tree->findByKey(SettingKey::copies)) : nullptr)
        static_cast<void>(value->setValue(static_cast<std::int16_t>(number("copies", "7"))));
}

void applyScenario(UI_CONTEXT& context)
{
    const std::string action = setting("apply", "none");
    record("apply");
    if (action == "modify") {
        setCopies(context.settings);
    } else if (action == "replace" && context.settings) {
        // The copy is made and changed before the old tree is deleted. The host then finds a
        // different pointer in the context, and a pointer it kept to the old tree is dead.
        auto* fresh = dynamic_cast<GAttributeComposite*>(context.settings->deepCopy());
        setCopies(fresh);
        delete context.settings;
        context.settings = fresh;
    } else if (action == "delete") {
        delete context.settings;
        context.settings = nullptr;
    }
}

INT_PTR pageProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    UI_CONTEXT* context = contextOf(window);
    if (!context || !context->pageHook)
        return message == WM_INITDIALOG ? TRUE : FALSE;
    // The scenario runs before the hook, so the hook already sees the changed, replaced or missing
    // settings when it handles PSN_APPLY.
    if (message == WM_NOTIFY && lParam && reinterpret_cast<const NMHDR*>(lParam)->code == PSN_APPLY)
        applyScenario(*context);
    static_cast<void>(context->pageHook(window, message, wParam, lParam, context));
    return message == WM_INITDIALOG ? TRUE : FALSE;
}

} // namespace

WINSHIM_DLLMAIN_HOOKS(DllMain)

QVUI_EXPORT const char winshim_resource_source[] = "dialog 100 200 120 \"Stand-in page\"\n";

QVUI_EXPORT std::uint32_t UI_INTERFACEVERSION() noexcept
{
    return static_cast<std::uint32_t>(number("version", "2"));
}

QVUI_EXPORT std::int16_t UI_INITIALIZE(UI_CONTEXT* context, std::int16_t firstPage) noexcept
{
    if (!context)
        return 0;
    const int pages = number("pages", "1");
    // The host calls twice: without a page array to learn the count, then with one to have it
    // filled from firstPage.
    if (!context->pages) {
        record("count");
        return static_cast<std::int16_t>(pages);
    }
    record("fill " + std::to_string(firstPage));
    // Defaults to the announced count; a separate "fill" entry makes the second call answer
    // differently from the first.
    const int fill = number("fill", std::to_string(pages).c_str());
    for (int i = 0; i < fill; ++i) {
        const int at = firstPage + i;
        // Slots outside the array are not touched, but the return value stays `fill`. With
        // pageCount 3, firstPage 2 and fill 2, slot 2 is written, slot 3 ends the loop and 2 is
        // returned.
        if (at < 0 || at >= context->pageCount)
            break;
        PROPSHEETPAGEW& page = context->pages[at];
        page.hInstance = self;
        page.pszTemplate = MAKEINTRESOURCEW(pageTemplate);
        page.pfnDlgProc = &pageProcedure;
    }
    return static_cast<std::int16_t>(fill);
}

#ifndef QVUITEST_NO_DESTROY
QVUI_EXPORT std::int16_t UI_DESTROY(UI_CONTEXT*) noexcept
{
    record("destroy");
    return 0;
}
#endif

QVUI_EXPORT std::int16_t UI_CONFIGTOSETTINGS(UI_CONTEXT*) noexcept
{
    record("config");
    return static_cast<std::int16_t>(number("config", "0"));
}

QVUI_EXPORT std::int16_t UI_SETTINGSTOCONFIG(UI_CONTEXT*) noexcept
{
    return 0;
}
