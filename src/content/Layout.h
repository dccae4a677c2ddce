#pragma once
// Where the level scene's interface stands on the 540 x 960 reference screen (pixels, origin
// bottom left) and in which order its layers draw: one place to read and change the layout.
// Each screen keeps its texts apart, and the game's own interface keeps clear of the ad
// banner's strip at the bottom.
#include "platform/math/Math.h"

namespace content::layout {

// ---- Draw order of the canvases (higher draws over lower) ----
constexpr int kAvatarOrder = 1;    // the fighters' health bars and their damage numbers
constexpr int kMenuOrder = 2;      // top bar, tap prompt, upgrade cards
constexpr int kTutorialOrder = 3;  // tips: under the duel's pop-ups, over the menu
constexpr int kGameOrder = 4;      // bullet counter, reload button, pop-ups, crosshair
constexpr int kBonusOrder = 5;     // bonus banner, reload icons, bottle pop-ups
constexpr int kEndOrder = 6;       // end screen: puts away the layers above the street
constexpr int kRewardOrder = 7;
constexpr int kRateOrder = 8;
constexpr int kSettingsOrder = 9;  // the settings panel, over every layer it is opened from
constexpr int kLoadingOrder = 10;

// ---- Bands of the screen ----
// The banner's strip: a sixteenth of the reference height (the ad service's banner height).
constexpr float kBannerStrip = 60.f;
// Nothing of the game's interface comes lower than this.
constexpr float kSafeBottom = kBannerStrip + 8.f;
constexpr float kTopBarY = 915.f;  // the menu's top bar, 90 high
// The tutorial's tip line, under the top bar and over everything of the duel.
constexpr float kTipY = 800.f;
constexpr eng::Vec2 kTipSize{500.f, 50.f};
// ... and up in the top bar's band while the bar is away (the first menu, the duel), so that the
// damage numbers over the enemy's bar have room under it.
constexpr float kTipHighY = 905.f;
// The enemy's health bar stands over his head, but never higher than this (under the tip).
constexpr float kEnemyAvatarMaxY = 740.f;
// ... and here on a screen where his head is out of view.
constexpr float kEnemyAvatarFallbackY = 700.f;

// ---- Menu ----
constexpr eng::Vec2 kUpgradeCardSize{230.f, 190.f};
constexpr float kUpgradeCardY = kSafeBottom + kUpgradeCardSize.y * 0.5f;  // 163
constexpr float kHealthCardX = 140.f;
constexpr float kDamageCardX = 400.f;
// The tutorial's frame round the cards, and its hint above them (clear of the player's bar).
constexpr float kUpgradeHintY = 326.f;

// ---- The player's own health bar: left, above the upgrade cards (so a health upgrade shows) ----
constexpr eng::Vec2 kPlayerAvatarAt{100.f, kUpgradeCardY + kUpgradeCardSize.y * 0.5f + 22.f};  // y 280

// ---- Duel ----
constexpr float kBulletCounterY = kSafeBottom + 34.f;  // 102: the 60-high plate clear of the strip
constexpr float kReloadButtonY = 196.f;                // 90 high: over the counter's plate
// The pop-ups' parent; "HEADSHOT!" rises from (60, 68) to 150 above it, "DISARMED!" from (30, 3).
constexpr eng::Vec2 kPopupsAt{210.f, 330.f};
// ... and, on a taller screen, never further under the enemy's bar than on the phone.
constexpr float kPopupsUnderEnemyBar = 280.f;
constexpr int kPopupFontSize = 44;

// ---- Bonus level ----
constexpr float kBonusBannerY = 716.f;
constexpr float kBonusHintY = 656.f;
// The three reload icons: top right under the top bar, clear of the upgrade cards.
constexpr eng::Vec2 kReloadIconsAt{454.f, 846.f};

// ---- Floating damage numbers: they stand this far above the bar's number they start on ----
// Wide enough for a number of seven digits on one line.
constexpr eng::Vec2 kDamageTextSize{240.f, 40.f};
constexpr float kDamageTextLift = 38.f;  // from the number's middle to the text's middle
inline const eng::Color kDamageTextColour{0.95f, 0.1f, 0.08f, 1.f};

}  // namespace content::layout
