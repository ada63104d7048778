#pragma once
// The program's smaller windows, made once each for the caption walks of every UI language.
// Add each new window here, so every language walk sees it.

#include "app/about_window.h"
#include "app/feedback_window.h"
#include "app/layer_alias_window.h"
#include "app/settings_window.h"
#include "app/splash_window.h"
#include "platform/ui/input_window.h"

#include <QWidget>

#include <memory>
#include <vector>

namespace kv::testing {

inline std::vector<std::unique_ptr<QWidget>> make_small_windows()
{
    std::vector<std::unique_ptr<QWidget>> windows;
    windows.push_back(std::make_unique<AboutWindow>());
    windows.push_back(std::make_unique<LayerAliasWindow>("Barcode1", ""));
    windows.push_back(std::make_unique<ui::InputWindow>("", "", "", ui::INPUT_TEXT));
    windows.push_back(std::make_unique<SplashWindow>());
    windows.push_back(std::make_unique<FeedbackWindow>());
    windows.push_back(std::make_unique<SettingsWindow>());
    return windows;
}

} // namespace kv::testing
