#pragma once

// The window's command numbers. The interface texts are looked up by the same
// numbers (help text and tooltip of a command, its menu item text).
namespace Command {
inline constexpr unsigned Open = 57601;
inline constexpr unsigned Brand = 32782;
inline constexpr unsigned Save = 57603;
inline constexpr unsigned RecentFirst = 57616; // recent file 1 (the most recent)
inline constexpr unsigned RecentLast = 57631;
inline constexpr unsigned Exit = 57665;
inline constexpr unsigned Undo = 57643;
inline constexpr unsigned Copy = 57634;
inline constexpr unsigned Paste = 57637;
inline constexpr unsigned Cut = 57635;
inline constexpr unsigned ProcessTagsInText = 32779;
inline constexpr unsigned ReplaceFont = 32791;
inline constexpr unsigned ToggleToolbar = 59392;
inline constexpr unsigned ToggleStatusBar = 59393;
inline constexpr unsigned English = 32783;
inline constexpr unsigned French = 32784;
inline constexpr unsigned German = 32785;
inline constexpr unsigned Spanish = 32786;
inline constexpr unsigned About = 57664;
inline constexpr unsigned VisitWebsite = 32778;
inline constexpr unsigned TellAFriend = 32789;
inline constexpr unsigned NextField = 32780;
inline constexpr unsigned PreviousField = 32781;
} // namespace Command

// Interface string numbers used by the window.
namespace UiString {
inline constexpr unsigned Untitled = 129;
inline constexpr unsigned MandatoryNote = 135;
inline constexpr unsigned DropInvitation = 136;
inline constexpr unsigned Processing = 137;
inline constexpr unsigned EnterValuesOrLeaveBlank = 138;
inline constexpr unsigned EnterValues = 139;
inline constexpr unsigned RebrandedSuffix = 140;
inline constexpr unsigned PdfFilter = 141;
inline constexpr unsigned RememberToSave = 142;
inline constexpr unsigned Caption = 143;
inline constexpr unsigned FillRequiredFields = 144;
inline constexpr unsigned TitleSuffix = 145;
inline constexpr unsigned ToolbarOpen = 147;
inline constexpr unsigned ToolbarBrand = 148;
inline constexpr unsigned ToolbarSave = 161;
inline constexpr unsigned ToolbarHelp = 162;
inline constexpr unsigned Saved = 165; // "%1 was saved.", above the fields that needed another font
inline constexpr unsigned Ready = 57345;
} // namespace UiString
