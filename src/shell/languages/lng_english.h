#pragma once
// The interface texts: every name with its English text, in table order.
// VONLIRA_LNG_TEXTS(X, XK) expands X(name, english) once per text; the
// language module builds its variables, its lookup and its English table from
// it. XK(variable, name, english) marks the one text whose variable cannot
// carry its name: "LngText" is the lookup function of common/texts.h, so that
// text lives in LngTextLabel and is still looked up as "LngText".
// Texts keep "\r\n" or "\r" where they break lines.

// clang-format off
#define VONLIRA_LNG_TEXTS(X, XK) \
    X(LngTypeEMail, "{type your e-mail}") \
    X(LngExit, "Exit") \
    X(LngPleaseTypeValidMail, "Please type a valid mail address!") \
    X(LngBook, "BOOK") \
    X(LngFirstStartNoOption, "FIRST START - No Option files found!Default options will be used.") \
    X(LngLater, "Later") \
    X(LngConfirmExitApp, "Do you want confirm exit app ?") \
    X(LngYes, "YES") \
    X(LngNo, "NO") \
    X(LngCancel, "Cancel") \
    X(LngNoCompatibleFilesFound, "No Compatible Files Found in \"") \
    X(LngWantSelectAnotherFolder, " Do you want select another folder containing music files???") \
    X(LngFound, "Found : ") \
    X(LngNoCompatibleFilesFound2, "No compatible files Found!") \
    X(LngWaitScanning, "Wait - scanning") \
    X(LngFolderDoesnTExist, "Folder doesn't exist") \
    X(LngSearch, "Search") \
    X(LngTypeTitleArtistSearch, "Type title or artist to search a file over the web") \
    X(LngTypeTitleArtistBox, "Type a title or an artist in the box") \
    X(LngNoThanks, "No thanks") \
    X(LngAddF10, "Add F10") \
    X(LngClearF10, "Clear F10") \
    X(LngDelSong, "Del. Song") \
    X(LngAssignFolderSonglist, "Assign this folder to songlist :") \
    X(LngSonglistName, "Songlist name") \
    X(LngGalleryFolder, "Gallery folder") \
    X(LngMusicFolder, "Music folder") \
    X(LngFolderSonglist, "Folder to songlist") \
    X(LngSelectFolder, "Select this folder") \
    X(LngDownloadFolder, "Download Folder") \
    X(LngRootFolders, "Root Folders") \
    X(LngInternalSd, "Internal SD") \
    X(LngExternalSd, "External SD") \
    X(LngCurrentSonglist, "Current SongList : ") \
    X(LngFolderlist10CustomReserved, "Folderlist 10 (CUSTOM) is reserved") \
    X(LngCannotSaveSettingsFile, "Cannot save settings for this file") \
    X(LngFileVlsCorrectlySaved, "File VLS correctly saved!") \
    X(LngFileVlsNotFound, "File VLS not found! Save first") \
    X(LngDeleteSettingsSong, " Delete settings for this song?") \
    X(LngFolderPath, "Folder Path") \
    X(LngSelectFolderFiles, "Select Folder of your files") \
    X(LngWaitEndSong, "Wait at the end of song ") \
    X(LngCutInitialSilenceMp3, "Cut initial silence for Mp3/Wav ") \
    X(LngOpenSonglistEditor, "Open SongList Editor") \
    X(LngPictureOpacity, "Picture Opacity ") \
    X(LngCloseApply, "CLOSE AND APPLY") \
    X(LngMidiTurboStart, "Midi Turbo Start") \
    X(LngAutoStartMelodyOff, "Auto start with Melody off") \
    X(LngAssignMelodyTrack, "Assign Melody Track to:") \
    X(LngStopEverySong, "STOP at every Song") \
    X(LngCenterKaraoke, "Center Karaoke") \
    X(LngShowsNextSongFullScreen, "Shows next song when in Full Screen") \
    X(LngShowsTimeTitleFullScreen, "Shows time and title when in Full Screen") \
    X(LngAutoFullScreenKaraoke, "Auto Full Screen Karaoke") \
    X(LngKaraokeShadowsEffect, "Karaoke Shadows Effect") \
    X(LngKaraokeBoldEffect, "Karaoke Bold Effect") \
    X(LngAudioBuffer, "Audio Buffer") \
    X(LngUseMidiReverbChorus, "Use Midi Reverb and Chorus") \
    X(LngBackgroundPicture, "Background Picture") \
    X(LngPictureMode, "Picture Mode") \
    X(LngKaraokeDisplayMain, "Karaoke Display (MAIN)") \
    X(LngSonglistSize, "SongList Size") \
    X(LngKaraokeSize, "Karaoke Size") \
    X(LngControlsSize, "Controls Size") \
    X(LngAlwaysStopSongEnd, "Always STOP at the song end") \
    X(LngShowSizeChordBar, "Show/Size Chord Bar") \
    X(LngUseYoutubeServiceNecessary, "To use the YouTube service it is necessary to update the software") \
    X(LngInternetErrorCheckInternet, "INTERNET ERROR : Check your internet connection\r\nIf YOUTUBE SEARCH do not work, could be clogged. Retry later") \
    X(LngUseYoutubeStreamingMedia, "The use of your YOUTUBE streaming media is subject to the acceptance of YOUTUBE SERVICE TERMS.") \
    X(LngAcceptYoutubeSTerms, "Do you accept YOUTUBE's Terms of Service?") \
    X(LngIVeReadYoutube, "I 've read YouTube Terms of Service and I agree.") \
    X(LngReadYoutubeServiceTerms, "READ YOUTUBE SERVICE TERMS") \
    /* online: video song files (.ytb) */ \
    X(LngYtbFileSaved, "Saved :") \
    X(LngYtbFileSaveError, "Save error: ") \
    X(LngYtbFileNameEmpty, "File name is emplty, cannot save this file: ") \
    X(LngYtbFileCodeNotAscii, "the video code holds characters that are not plain ASCII") \
    X(LngYtbFileFolderNotWritable, "the folder %1 cannot be written") \
    X(LngYtbFileNoVideoCode, "no valid video code is playing") \
    /* online-video window */ \
    X(LngYtbDecline, "NO / Decline") \
    X(LngYtbSearchCaption, "Title / Artist / Keyword") \
    X(LngYtbLoading, "Connecting and loading results...") \
    X(LngYtbNoMatch, "No matched found") \
    X(LngYtbReadListFailed, "Read YTB List failed") \
    X(LngYtbPlay, "Play") \
    X(LngYtbPause, "Pause") \
    X(LngYtbStop, "STOP") \
    X(LngYtbStartNext, "START / NEXT") \
    X(LngYtbClose, "X") \
    X(LngDeleteFilePermanentlyFile, "Delete the file permanently? The file will be permanently deleted from the device and will no longer be available in the archive") \
    X(LngAddMySongs, "Add to 'My songs'") \
    X(LngDocumentsFolder, "Documents Folder") \
    X(LngPathVlsFilesAlready, "A path with VLS files already exists. Replace all .VLS files?") \
    X(LngRemoveExtraFile, "Remove extra-file ?") \
    X(LngExtraFileAvailableOnly, "Extra_file is available only for Audio and Midi!") \
    X(LngDisableStartingSong, "DISABLE starting song") \
    X(LngNotAvailableCannotSave, "NOT AVAILABLE. You cannot save settings for this type of file") \
    X(LngDontAskAgain, "Don't ask me again.") \
    X(LngSend, "SEND") \
    X(LngEmailCorrectlySent, "Email correctly sent. You will receive an answer as soon as possible.") \
    X(LngFileSMoved, " file/s moved.") \
    X(LngFileSCannotMoved, " file/s cannot be moved. Check permissions or file already exist") \
    X(LngFileSCopied, " file/s copied.") \
    X(LngFileSCannotCopied, " file/s cannot be copied. Check permissions or file already exist") \
    X(LngSelectAtLeastOne, "Please select at least one file") \
    X(LngCannotCutCopyFolder, "Cannot cut or copy a folder, please select only files") \
    X(LngSelectAtLeastOne2, "Please select at least one file or folder") \
    X(LngCannotDeleteInternalPrivate, "Cannot delete internal or private folder.") \
    X(LngSureWantDeleteFolder, "Are you sure you want to delete the folder and all its contents?") \
    X(LngSureWantDelete, "Are you sure you want delete ") \
    X(LngCreateNewFolder, "Create a new folder") \
    X(LngFolderName, "Folder name") \
    X(LngNewFolder, "New folder") \
    X(LngErrorCreatingFolderCheck, "Error creating folder, check if you have permission to write here or check folder name :") \
    X(LngFolderAlreadyExistSelect, "Folder already exist select a different name") \
    X(LngWantMoveFileS, "Do you want move your file/s in this folder?\rNB. Files will be deleted from previous folder.") \
    X(LngWantCopyFileS, "Do you want copy your file/s in this folder?") \
    X(LngSelectImage, "Select this image") \
    X(LngUseMidiSynthVse, "Use MidiSynth VSE (Vonlira Synth Engine)") \
    X(LngShowBankInfoMixer, "Show Bank info in the mixer (PC-MSB-LSB)") \
    /* mixer panel */ \
    X(LngMixerButton, "Mixer / Edit [X]") \
    X(LngMixerTitle, "Mixer") \
    X(LngMixerInstrumentMode, "KEYS 1..0,Q..Y fo On/Off Channels") \
    X(LngMixFuncMelody, "Melody") \
    X(LngMixFuncBassDrums, "B and D") \
    X(LngMixFuncDrums, "Drums") \
    X(LngMixFuncAllOn, "ALL ON") \
    X(LngMixerMetronome, "Metronome") \
    X(LngMixerSongVolume, "Song volume") \
    X(LngMixerSecondTrack, "2nd track") \
    X(LngMixerMainVolume, "Main volume") \
    X(LngMixerNoExtraFile, "(none)") \
    X(LngMixerOn, "ON") \
    X(LngMixerOff, "OFF") \
    X(LngMixerSolo, "SOLO") \
    X(LngRefreshChannelSettings, "Refresh channel settings") \
    X(LngMixerOutput, "Output") \
    X(LngMixerTrackNotTransposed, "Key not changed") \
    X(LngHave2ndOn, "+2nd Track ON") \
    X(LngHave2ndOff, "+2nd Track OFF") \
    X(LngLeaveUnchangedFile, "Leave unchanged from the file") \
    X(LngConvertItalianNotation, "Convert to Italian notation (DO, RE ..)") \
    X(LngConvertEnglishNotation, "Convert to English notation (C, D ..)") \
    X(LngChordsMode, "Chords Mode") \
    X(LngUseMfxEffects, "Use MFX effects for a more realistic midi rendering (VSE only)") \
    X(LngStartSingHelpBar, "Start-sing help bar") \
    X(LngAutoRemapOpalSounds, "AutoRemap to Opal Sounds") \
    X(LngImportDatabase, "Import in Database") \
    X(LngImportAllDatabase, "Import all in Database") \
    X(LngSongSettingsSavedDatabase, "Song-Settings saved in DATABASE") \
    X(LngEventsNotSupported, "Eventi non supported for this file") \
    X(LngBrowseDevice, "Browse on Device") \
    X(LngNoFilesAvailableSonglist, "No files available in songlist: ") \
    X(LngWantImportFiles, "Do you want import files?") \
    X(LngF10ListsSpaceFull, "F10 lists space is full delete or overwrite a list before") \
    X(LngF10AlreadyExistOverwrite, "F10 already exist, Overwrite?") \
    X(LngDeleteF10List, "Delete this F10 list?") \
    X(LngDownloadOpalSoundBank, "Download OPAL GOLD sound bank?\r\nIf you choose 'NO' basic Vonlira Synth Engine sounds will be used.") \
    X(LngClearF10CustomList, "Clear F10 custom list?") \
    X(LngAddF10FileS, "Add to F10 the file/s? ") \
    X(LngNewF10ListCreated, "New F10 list created") \
    X(LngCurrentF10ListModified, "Current F10 list has been modified, do you want open a new F10 list anyway?") \
    X(LngColorFillKaraoke, "Color fill karaoke") \
    X(LngKaraokeLineColor, "Karaoke line color") \
    X(LngKaraokeColorInactive, "Karaoke color inactive") \
    X(LngNotLoggedLoginCreate, "You are not logged-in, login or create account before.") \
    X(LngLogOutAccount, "Log out this account?") \
    X(LngAiNotActiveMoreInfo, "Vonlira IA is not active. Do you need more info about?") \
    X(LngAiToolsInfo, "Music manipulation , vocal remover and edit trough AI algorithm (only registered user)") \
    X(LngFieldsInvalidMissingFill, "Fields invalid or missing! Fill required fields with valid data!") \
    X(LngTechnicalSupport, "Technical support") \
    X(LngCreateTarvAccount, "Create Tarv account") \
    X(LngSendSupportRequestBug, "Send a support request, a bug report, and any other request for information about how the app works") \
    X(LngCreateTarvAccountStay, "Create a Tarv account to stay updated on our software, receive news, bonuses and add-ons") \
    X(LngSendMessage, "SEND MESSAGE") \
    X(LngMessage, " Your message") \
    X(LngGoService, "Go to the service") \
    X(LngHaveForgottenPasswordWant, "Have you forgotten your password and want to recover it?") \
    X(LngAiServiceActiveUntil, "AI service active until ") \
    X(LngDailyMinutesLeft, "Daily minutes left:") \
    X(LngName, "Name") \
    X(LngWhatsappNumber, "Whatsapp number") \
    X(LngActiveTarvServices, "Active Tarv services:") \
    X(LngSyncroDownloadQuestion, "The synchronisation may overwrite files and song lists already stored on this device. Do you want to proceed?") \
    X(LngMonochromaticSonglist, "Monochromatic songlist (White with high contrast)") \
    X(LngStartChordHelpBar, "Start-chord help bar") \
    X(LngHighlightMissingFiles, "Highlight missing files in songlist (orphan songs)") \
    X(LngRemoteConnection, "Remote connection") \
    X(LngRemoteSupportMustBooked, "Remote support must be booked by email or via whatsapp on ") \
    X(LngKaraokeDisplayExternal, "Karaoke display (EXTERNAL MONITOR)") \
    X(LngAllSonglists, "All Songlists") \
    X(LngSearchEntireDatabase, "Search in the entire database") \
    X(LngCreateNewDatabaseEmpty, "Create a new database (empty)?") \
    X(LngLoadDatabase, "Load a database?") \
    X(LngNbCurrentDatabaseLost, "NB: Current database will be lost, if you want keep it then save before.") \
    X(LngSearchMore, "Search more...") \
    X(LngSelect, "Select") \
    X(LngScanSubfolders, "Scan subfolders") \
    X(LngMissingFilesRNsearch, " missing files.\r\nSearch missing files in a Folder/Subfolder?\r\nChoose NO for just view them") \
    X(LngDatabaseCorrectNoMissing, "Database is correct. No missing files found") \
    X(LngFollowMainOut, "Follow main out") \
    X(LngSecondaryMetronomeOut, "To Secondary/Metronome out") \
    X(LngDiskDrive, "Disk drive:") \
    X(LngUseMidiPort, "Use MIDI port") \
    X(LngSelectMainTrack, "Select main track") \
    X(LngSelectFileFolderSet, "{select a file in a folder and set as main vmk track}") \
    X(LngVmkFileCreated, "Vmk file created") \
    X(LngBrowseImport, "BROVSE / IMPORT") \
    /* PDF window and multitrack tool (H26p) */ \
    X(LngPdfPagePrev, "< Page Prev") \
    X(LngPdfPageNext, "Page Next >") \
    X(LngPdfClose, "[X] Close") \
    X(LngPdfCannotOpen, "This PDF document cannot be shown: %1") \
    X(LngVmkCaption, "Vmk Vonlira multi track") \
    X(LngVmkTracks, "VMK tracks : ") \
    X(LngVmkTitleLabel, "Title") \
    X(LngVmkArtistLabel, "Artist") \
    X(LngVmkAuthorLabel, "Author") \
    X(LngVmkGenNote, "Gen.Note") \
    X(LngVmkKeyLabel, "Key") \
    X(LngVmkNotTransposed, "Not transposed (Drums,Perc,Click etc ..)") \
    X(LngVmkSave, "Save .vmk") \
    X(LngVmkReset, "...") \
    X(LngVmkClose, "X") \
    X(LngVmkLoadPlay, "LOAD / PLAY") \
    X(LngVmkFileFilter, "Vonlira multi track") \
    X(LngVmkFolderNotValid, "This folder \"%1\" is not valid or not have 2 or more files") \
    X(LngVmkTooManyFiles, "This folder \"%1\" have %2 file.\r\nMax 16 tracks are allowed, will be taken first 16 tracks") \
    X(LngVmkSavedCorrectly, "File saved correctly") \
    X(LngVmkCreateError, "Error while creating VMK") \
    X(LngVmkHeaderChars, "The package cannot hold every character of: %1.\r\nThose characters will be stored changed. Save anyway?") \
    X(LngVmkMainTrackField, "Main track") \
    X(LngVmkTooLong, "too long") \
    X(LngSelectAll, "Select ALL") \
    X(LngSelectNone, "Select NONE") \
    X(LngAdvancedFxMode, "Vonlira advanced FX mode") \
    X(LngNormalModeRevCho, "Normal mode REV and CHO") \
    X(LngBackSongs, "Back Songs") \
    X(LngStartFromCurrentPoint, "Start from the current point of the song") \
    X(LngShuffleTrackList, "Shuffle the track list") \
    X(LngDontHideSonglist, "Don't hide songlist automatically?") \
    X(LngSonglistPosition, "Sonlist position") \
    X(LngSonglistLeft, "Songlist on the left") \
    X(LngSonglistBelow, "Songlist below") \
    X(LngRows, "Rows") \
    X(LngColumns, "Columns") \
    X(LngSearchAlsoSingerMore, "Search also by Singer and more") \
    X(LngCalculateChordsMidiSong, "Calculate chords (MIDI song)") \
    X(LngNeverCalculate, "Never calculate") \
    X(LngCalculateContained, "Calculate if not contained") \
    X(LngAlwaysShowCalculatedChords, "Always show calculated chords") \
    X(LngHeadphoneCue, "Headphone Cue") \
    X(LngNeedValidAccountProceed, "You need a valid account to proceed") \
    X(LngProceedUpload, "Proceed with upload?") \
    X(LngSynchronizationCompleted, "Synchronization completed!") \
    X(LngCurrentDatabaseOverwrittenR, "The current database will be overwritten.\r\nIt is recommended to save a backup of the database before proceeding with the download.\r\n\r\nDo you want to save a backup of the database?") \
    X(LngWebAccountManagement, "Web account management") \
    X(LngWebSpaceOnlineAccount, "Web space and online account management") \
    X(LngChordsColorChordbar, "Chords color (Chordbar)") \
    X(LngCurrentChordColorSongbook, "Current chord color (Songbook)") \
    X(LngSongbookSizes, "SongBook sizes") \
    X(LngSongbookModeMainScreen, "SongBook mode in main screen") \
    X(LngWantOptimizeLyricsIts, "Do you want to optimize the lyrics and its line breaks?") \
    /* karaoke editor: status line and clipboard messages */ \
    X(LngEditorStatusSelected, "Selected: %1 blocks  |  Cursor: %2") \
    X(LngEditorStatusBlocks, "Blocks: %1  |  Cursor: %2") \
    X(LngEditorStatusLineBreak, "Block %1/%2  |  %3  |  LINE BREAK") \
    X(LngEditorStatusBlock, "Block %1/%2  |  %3  |  \"%4\"") \
    X(LngEditorCopied, "Copied %1 blocks") \
    X(LngEditorPasted, "Pasted %1 blocks at %2") \
    X(LngWantSynchronizeNewLyrics, "Do you want to synchronize new lyrics for this song? The current lyrics will be overwritten.") \
    X(LngWriteChordsOneBelow, "Write the chords one below the other, then press Rec to synchronize them one by one.") \
    X(LngWantAddNewPiece, "Do you want to add a new piece of text to synchronize? It will be merged with the existing lyrics.") \
    X(LngWantAddNewChords, "Do you want to add new chords to synchronize? They will be merged with the existing chords.") \
    X(LngSomeLinesExceed50, "Some lines exceed 50 characters. Do you want to optimize by automatically wrapping the longer lines?") \
    X(LngPressEnterClickTap, "Press Enter or click Tap to record") \
    X(LngSynchronizationCompleted2, "Synchronization completed") \
    X(LngRec, "Rec") \
    X(LngTap, "Tap") \
    X(LngEnterKeySync, "[Enter] key to sync") \
    X(LngInsertSyllable, "Insert syllable") \
    X(LngInsertLineBreak, "Insert line break") \
    X(LngInsertChord, "Insert chord") \
    X(LngEditTextF2, "Edit text (F2)") \
    X(LngDeleteDel, "Delete (Del)") \
    X(LngCopyCtrlC, "Copy (Ctrl+C)") \
    X(LngPasteCtrlV, "Paste (Ctrl+V)") \
    X(LngEdit, "Edit") \
    XK(LngTextLabel, LngText, "Text:") \
    X(LngLyricsSyncroMode, "Lyrics syncro mode") \
    X(LngLineByLine, "Line by line") \
    X(LngWordByWords, "Word by words") \
    X(LngSyllableMode, "Syllable mode") \
    X(LngStartNewSyncR, "Start a new sync\r\n(Delete all and sync)") \
    X(LngAddCurrentSyncR, "Add to current sync\r\n(Add without deleting existing parts)") \
    X(LngLocateFileDisk, "Locate file on disk") \
    X(LngRemoveBookedSong, "Remove booked song <STOP>") \
    X(LngSaveSameFileChoose, "Save to the same file? Choose \"No\" to save with a new name.") \
    X(LngFormatDoesNotSupport, "This format does not support embedded tags: the synchronization will be saved to an external file next to the original audio file. Confirm save?") \
    /* karaoke editor: lyrics save result */ \
    X(LngKarEdSaved, "Saved") \
    X(LngKarEdSaveErrorCode, "Errore salvataggio - codice: ") \
    X(LngLockMovement, "Lock movement") \
    X(LngConvertLowercase, "Convert to lowercase") \
    X(LngConvertUppercase, "Convert to uppercase") \
    X(LngPitchHasBeenChanged, "The pitch has been changed: chords may not match after saving. Reset pitch to 0?") \
    X(LngLyricsChordsEditor, "Lyrics and Chords Editor") \
    X(LngLyricsChordsEditorNotSupported, "Lyrics and Chords Editor not supported for this file") \
    /* karaoke editor window */ \
    X(LngKarEdCaption, "Karaoke Editor") \
    X(LngKarEdButton, "Lyrics Editor") \
    X(LngKarEdZoomOut, "Zoom Out") \
    X(LngKarEdZoom, "Zoom") \
    X(LngKarEdZoomIn, "Zoom In") \
    X(LngKarEdSyllable, "Syllable") \
    X(LngKarEdChord, "Chord") \
    X(LngKarEdLineBreak, "Line break") \
    X(LngKarEdDel, "Del") \
    X(LngKarEdDeleteHint, "Delete [Canc]") \
    X(LngKarEdOptimize, "Optimize") \
    X(LngKarEdOptimizeHint, "Auto optimize") \
    X(LngKarEdUndo, "Undo") \
    X(LngKarEdUndoHint, "Undo [Ctrl + Z]") \
    X(LngKarEdRedo, "Redo") \
    X(LngKarEdLock, "Lock") \
    X(LngKarEdFontInc, "Increase font (Editor)") \
    X(LngKarEdFontDec, "Decrease font (Editor)") \
    X(LngKarEdSave, "Save") \
    X(LngKarEdSaveHint, "Save song") \
    X(LngKarEdNewSyncroLyrics, "New Syncro (Lyrics)") \
    X(LngKarEdNewSyncroChords, "New Syncro (Chords)") \
    X(LngKarEdMergeLyrics, "Merge (Lyrics)") \
    X(LngKarEdMergeChords, "Merge (Chords)") \
    X(LngKarEdEndSyncro, "END Syncro") \
    X(LngKarEdSyncroFontDec, "Decrease font (text/preview)") \
    X(LngKarEdSyncroFontInc, "Increase font (text/preview)") \
    X(LngKarEdTapUndo, "Undo TAP [Backspace]") \
    X(LngKarEdUnsavedChanges, "The lyrics and chords have unsaved changes. Save them before closing?\r\n(Yes: save, No: discard the changes, Cancel: keep editing)") \
    X(LngKarEdNotSaved, "Not saved: the changes stay in the editor.") \
    /* karaoke editor: tap synchronisation and the save flow's questions */ \
    X(LngKarEdOpenTextTitle, "Open a text file") \
    X(LngKarEdTextNotRead, "The text file could not be read: %1") \
    X(LngKarEdTextFilesFilter, "Text files (*.txt);;All files (*)") \
    X(LngKarEdSaveAsTitle, "Save the song as") \
    X(LngKarEdAskUtf8, "Some lyrics or chords hold characters that Windows-1252 cannot store. Save them as UTF-8?\r\n(No: nothing is saved)") \
    X(LngKarEdSavingVmk, "Saving and create VMK ... %1%") \
    X(LngKarEdSaveRunning, "The song is being saved: wait until the save has ended.") \
    X(LngSongStartHeldSaving, "The karaoke editor is saving the song: start it when the save has ended.") \
    X(LngHighlightPlayedSongs, "Highlight played songs") \
    X(LngDontHighlight, "Don't highlight") \
    X(LngUnderlineTitle, "Underline title") \
    X(LngColorCell, "Color the cell") \
    X(LngColorUnderline, "Color and underline") \
    X(LngAudioVideoSync, "Audio/Video Sync") \
    X(LngKeepVideoAspectRatio, "Keep video aspect ratio") \
    X(LngPick, "Pick") \
    X(LngRelease, "Release") \
    X(LngWantEnableCustomOrder, "Do you want to enable custom order for this list? This will replace the current sort order.") \
    X(LngDonTImportIf, "Don't import if it already exists") \
    X(LngUseNativeOsVideo, "Use native OS video engine (legacy compatibility)") \
    X(LngDisableDragReorderSong, "Disable drag to reorder the song list") \
    X(LngSongCannotOpen, "This song cannot be opened:") \
    X(LngSongFileMissing, "The file does not exist.") \
    X(LngSongFileIsFolder, "It is a folder, not a song file.") \
    X(LngSongFileUnreadable, "The file cannot be read.") \
    X(LngSongFileEmpty, "The file is empty.") \
    X(LngSongFileNotPlayable, "It is not a song this player can open.") \
    X(LngAudioErrorCode, "Audio error code:") \
    /* main window: transport and keys */ \
    X(LngSaveSongCtrlS, "Save song [Ctrl + S]") \
    X(LngRecordStartPoint, "Record start point realtime") \
    X(LngTestStartPoint, "Test start point") \
    X(LngDeleteStartPoint, "Delete start point") \
    X(LngCueRewCtrlR, "Cue Rew [CTRL + R]") \
    X(LngCueFFwCtrlF, "Cue FFw [CTRL + F]") \
    X(LngMelodyOn, "Melody ON") \
    X(LngMelodyOff, "Melody OFF") \
    X(LngPointBack50, "-50 ms") \
    X(LngPointForward50, "+ 50 ms") \
    X(LngSeekBack3, "-3 s") \
    X(LngSeekForward3, "+3 s") \
    /* main window: song lists */ \
    X(LngSongLists, "Song Lists") \
    X(LngCurrentSongList, "List") \
    X(LngMySongs, "MY SONGS") \
    X(LngReturnVideo, "Return Video <--") \
    X(LngDemoSongListInfo, "(info) DEMO SONG LIST!") \
    X(LngYoutubeSongListInfo, "(info) Youtube SONG LIST!") \
    X(LngInsertedInF10, "Inserted in F10") \
    X(LngSaveF10SongList, "Save F10 SongList") \
    X(LngRenameF10, "Rename F10") \
    X(LngRenameF10List, "Rename the F10 list :") \
    X(LngRenameF10To, " to :") \
    X(LngF10ListNotSaved, "List do not exist. Save before") \
    X(LngF10ListNotRenamed, "The F10 list could not be renamed:") \
    X(LngF10ListNameInvalid, "This name cannot be used for an F10 list:") \
    X(LngDeleteSongFile, "Delete file") \
    X(LngFileDeleted, "File deleted") \
    X(LngErrorDeletingFile, "Error when deleting file") \
    /* main window: stage and next song */ \
    X(LngCueButton, "Cue") \
    /* background songs and the pre-listening panel */ \
    X(LngBackSongPathTooLong, "These files were not added: their path is longer than 1,024 characters.") \
    X(LngBackSongListUnreadable, "The background song list could not be read and starts empty:") \
    X(LngBackSongInvalid, "Invalid:") \
    X(LngBackSongError, "Error:") \
    X(LngAudioFilesFilter, "Audio files") \
    X(LngClearAllSongs, "Clear all songs") \
    X(LngStopExit, "Stop Exit") \
    X(LngCloseX, "[X] Close") \
    X(LngVolume, "Volume") \
    X(LngNoSong, "No song") \
    X(LngPlaySong, "Play song") \
    X(LngDeleteAllBackSongs, "Delete all song from this list ? ") \
    X(LngErrorSavingList, "Error while saving list") \
    X(LngCueSetJ, "Set (J)") \
    X(LngCueSetHint, "Set cue point [J]") \
    X(LngCueTestH, "Test (H)") \
    X(LngCueTestHint, "Test cue point [H]") \
    /* song book and karaoke monitor */ \
    X(LngKaraokeMonitor, "Karaoke Monitor") \
    /* menus and tool-window commands */ \
    X(LngMenuFile, "File") \
    X(LngMenuOpenFile, "Open file") \
    X(LngMenuSave, "Save") \
    X(LngMenuClose, "Close") \
    X(LngMenuTools, "Tools") \
    X(LngMenuOptions, "Options") \
    X(LngMenuDatabase, "Database") \
    X(LngMenuSonglistEditor, "Songlist Editor") \
    X(LngMenuVmkCreations, "VMK file creations") \
    X(LngMenuLyricsChordsEditor, "Lyrics/Chords Editor") \
    X(LngMenuBackgroundSongs, "Background songs") \
    X(LngMenuKaraokeMonitor, "Karaoke monitor") \
    X(LngMenuOpen, "Open") \
    X(LngMenuKarSize, "KarSize") \
    X(LngMenuKarSizeExt, "KarSize (Karaoke monitor)") \
    X(LngMenuAudioOutput, "Audio Output") \
    X(LngMenuStop, "STOP") \
    X(LngMenuKaraokeMonitorSuffix, " (Karaoke Monitor)") \
    X(LngMenuSongbookLyricsSuffix, " LYRICS") \
    X(LngMenuSongbookChordsSuffix, " CHORDS") \
    X(LngMenuOpenFileFilter, "Supported Files (*.mid;*.kar;*.mp3;*.wav;*.mp4;*.vmk;*.ytb;*.pdf;*.txt;*.jpg;*.jpeg;*.bmp;*.png;*.gif)|*.MID;*.KAR;*.MP3;*.WAV;*.MP4;*.VMK;*.YTB;*.PDF;*.TXT;*.JPG;*.JPEG;*.BMP;*.PNG;*.GIF|Files midi (*.mid;*.kar)|*.MID;*.KAR|Files audio (*.mp3;*.wav;*.vmk)|*.MP3;*.WAV;*.VMK|Files video (*.mp4)|*.MP4") \
    X(LngWaitOpeningDatabase, "Wait :Opening Database") \
    X(LngWaitDownloadYtbList, "Wait :Download on-line Yotube Songlist...") \
    X(LngToolOpenHint, "Play a file from the disk") \
    X(LngToolOnlineVideos, "Web videos") \
    X(LngToolOnlineVideosHint, "Search online videos") \
    X(LngToolOnlineVideoList, "Web list") \
    X(LngToolOnlineVideoListHint, "The list of online videos") \
    X(LngToolMyAccount, "My Account") \
    X(LngMenuCommandFailed, "The command could not be completed: ") \
    /* video engine and video window */ \
    X(LngVideoFileNotValid, "File not valid!") \
    X(LngVideoWindowCaption, "Form2") \
    X(LngVideoPlay, "Play") \
    X(LngVideoPause, "Pause") \
    X(LngVideoStart, "START") \
    X(LngVideoStop, "STOP") \
    X(LngVideoKey, "Key ") \
    X(LngVideoFullScreen, "[Fullscreen]") \
    X(LngVideoLeaveFullScreen, "[ <-- ]") \
    /* MIDI output port */ \
    X(LngNoMidiOutPorts, "No MIDI output port found.") \
    X(LngMidiOutPortLost, "The MIDI output port stopped responding and was closed.") \
    /* song settings and song events windows */ \
    X(LngEventsButton, "Events") \
    X(LngVlsCopyFailed, "The settings files could not be copied: ") \
    X(LngVlsCopied, " .VLS copied.") \
    X(LngFileVlsNotSaved, "The settings file could not be saved: ") \
    X(LngSaveWindow, "Save window") \
    X(LngSettingsNoExtraFile, "(none)") \
    X(LngSettingsChannel, "Ch.") \
    X(LngSettingsSound, "Sound / track") \
    X(LngSettingsLevel, "Level") \
    X(LngSettingsPan, "Pan") \
    X(LngSettingsReverb, "Reverb") \
    X(LngSettingsChorus, "Chorus") \
    X(LngSettingsOutput, "Output") \
    X(LngSettingsStartPoint, "Start point:") \
    X(LngSettingsVolume, "Volume:") \
    X(LngSettingsKey, "Key:") \
    X(LngSettingsTempo, "Tempo:") \
    X(LngSettingsExtraFile, "Extra file:") \
    X(LngSettingsSecondVolume, "Second track volume:") \
    X(LngSaveSong, "Save Song") \
    X(LngDeleteSettings, "Delete") \
    X(LngEventsWindow, "Events Window") \
    X(LngEventKeyChange, "Key Change") \
    X(LngEventShowFile, "Image/Txt/Pdf") \
    X(LngEventPdfPage, "Pdf Page Number") \
    X(LngEventRemoveDocument, "Remove pdf/txt") \
    X(LngEventSongVolume, "Song Volume") \
    X(LngEventChooseHint, "Choose[..]") \
    X(LngEventChooseFile, "Choose a valid file before!") \
    X(LngEventPathTooLong, "The path of this file is too long for an event (255 bytes at most):") \
    X(LngEventNotInteger, "Not a whole number:") \
    X(LngEventsSaved, "Events correctly saved") \
    X(LngEventsNotSaved, "Error while saving events") \
    X(LngAddEvent, "Add Event -->>") \
    X(LngDeleteEvent, "Delete Event") \
    X(LngEventTime, "Time") \
    X(LngEventColumn, "Event") \
    X(LngEventParNum, "Par Num") \
    X(LngEventParText, "Par Text") \
    X(LngEventsPlay, "Play") \
    X(LngEventsPause, "Pause") \
    X(LngEventsRestart, "Restart") \
    X(LngEventsDeleteAll, "Delete all") \
    X(LngSaveEvents, "Save Events") \
    X(LngTestEvent, "Test Event") \
    X(LngNoEventsFile, "NO .vgev file") \
    X(LngEventChooseFileTitle, "Choose the file of the event") \
    X(LngEventFileFilter, "Pictures, texts and PDF") \
    X(LngEventFileError, "File Error!") \
    X(LngDeleteEventAt, "Delete event at ") \
    X(LngDeleteAllEvents, "Delete all events for this song ? ") \
    /* metronome window */ \
    X(LngMetronome, "Metronome") \
    X(LngMetronomeTitle, "METRONOME") \
    X(LngMetronomeTempo, "TEMPO : ") \
    X(LngMetronomeStart, "START") \
    X(LngMetronomeStop, "STOP") \
    X(LngMetronomeNoStream, "The metronome cannot play (audio error %1).") \
    /* database window, grid options, bulk song operations */ \
    X(LngDbAllSelectedSongs, "All selected songs (%d)?") \
    X(LngDbAllSongs, "All songs (%d)?") \
    X(LngDbAllSongsCount, "All songs (%d songs)") \
    X(LngDbCaseSensitive, "Case sensitive") \
    X(LngDbCheckingFiles, "Checking files %1 of %2") \
    X(LngDbChoiceAll, "All") \
    X(LngDbClearFilter, "Clear Filter") \
    X(LngDbCloseEsc, "Close [Esc]") \
    X(LngDbCloseFilter, "Close") \
    X(LngDbColAuthor, "Author") \
    X(LngDbColFilename, "Filename") \
    X(LngDbColSinger, "Singer") \
    X(LngDbColTitle, "Title") \
    X(LngDbCopiedMoved, "Copied/Moved %d Songs.") \
    X(LngDbCopy, "Copy") \
    X(LngDbCopyMove, "Copy/Move") \
    X(LngDbCopyMoveButton, "Copy/Move [Return]") \
    X(LngDbCopyMoveSonglist, "Copy/Move Songlist") \
    X(LngDbCopyMoveSongs, "Copy/Move Songs") \
    X(LngDbDelete, "Delete") \
    X(LngDbDeleteAll, "  Delete all songs (%d)?") \
    X(LngDbDeleteButton, "Delete [Return]") \
    X(LngDbDeleteCurrent, "  Delete current Song '%s'?") \
    X(LngDbDeleteSelected, "  Delete all selected songs (%d)?") \
    X(LngDbDeleteSongs, "Delete Songs") \
    X(LngDbDeleted, "Deleted %d Songs.") \
    X(LngDbDownload, "Download") \
    X(LngDbEmptyMedia, "Empty Media?") \
    X(LngDbFileNotExist, "File does not exist / operation cancelled.") \
    X(LngDbFilter, "Filter") \
    X(LngDbFilterAuthor, "Author") \
    X(LngDbFilterFilename, "Filename") \
    X(LngDbFilterSinger, "Singer") \
    X(LngDbFilterTitle, "Title") \
    X(LngDbFiltered, ", Filtered %d") \
    X(LngDbFlagMissing, "Flag missing song , please wait. ") \
    X(LngDbFontLarger, "A+") \
    X(LngDbFontSmaller, "A-") \
    X(LngDbGridOptions, "Grid options") \
    X(LngDbImportSongs, "Import songs") \
    X(LngDbInsertMedia, "Insert Media") \
    X(LngDbKindAudio, "Audio") \
    X(LngDbKindDocument, "Document") \
    X(LngDbKindMidi, "Midi") \
    X(LngDbKindVideo, "Video") \
    X(LngDbKindVmk, "Multitrack (VMK)") \
    X(LngDbMissedFiles, "Missed Files") \
    X(LngDbMove, "Move") \
    X(LngDbMoveSonglist, "Move Songlist") \
    X(LngDbNew, "New database") \
    X(LngDbNo, "No") \
    X(LngDbOnlySelected, "Only selected songs (%d songs)") \
    X(LngDbOpen, "Open database") \
    X(LngDbOpenTitle, "Open an existing database") \
    X(LngDbOperationCancelled, "Operation cancelled.") \
    X(LngDbOrphanFolder, "Folder of the missing files") \
    X(LngDbOrphans, "Check missing files (orphans)") \
    X(LngDbProcessedOf, "Processed %d of %d") \
    X(LngDbProcessedReplaced, "Processed %d of %d: replaced %d occurences") \
    X(LngDbRefreshSongs, "Refresh songs") \
    X(LngDbRemoveFilters, "Remove filters") \
    X(LngDbRemoveMedia, "Remove Media") \
    X(LngDbRepaired, "Operation completed %1 files repaired") \
    X(LngDbRepairingFiles, "Repairing files %1 of %2") \
    X(LngDbReplaceText, "Replace") \
    X(LngDbReplacedCount, "Replaced %d occurences.") \
    X(LngDbSave, "Save database") \
    X(LngDbSaveTitle, "Save database with name") \
    X(LngDbSavedAs, "Database saved as ") \
    X(LngDbSavedCorrectly, " correctly") \
    X(LngDbSearchReplace, "Search & Replace") \
    X(LngDbSearchReplaceButton, "Search && Reaplace") \
    X(LngDbSearchReplaceSongs, "Search & Replace Songs") \
    X(LngDbSearchText, "Search") \
    X(LngDbSelected, ", Selected %d") \
    X(LngDbSelection, "Select") \
    X(LngDbSonglistEditor, "Song lists") \
    X(LngDbSongsTotal, "Songs: Total %d") \
    X(LngDbUpload, "Upload") \
    X(LngDbUploadOptions, "Upload options") \
    X(LngDbValidateFields, "Validate database fields") \
    X(LngDbWillBeCopied, "%s Songs will'be copyed. Continue?") \
    X(LngDbWillBeDeleted, "%s Songs will'be deleted. Continue?") \
    X(LngDbWillBeMoved, "%s Songs will'be moved. Continue?") \
    X(LngDbWindowTitle, "Database") \
    X(LngDbYes, "Yes") \
    X(LngGridBackground, "Background") \
    X(LngGridClose, "Close") \
    X(LngGridDefault, "Default") \
    X(LngGridForeground, "Foreground") \
    X(LngGridOk, "Ok") \
    X(LngGridOptions, "Grid Options") \
    X(LngGridVisible, "Visible") \
    /* messages of start-up, the database, the lists, the routing and the online service */ \
    X(LngArgumentsIgnored, "Ignored arguments: %1") \
    X(LngArgumentsIgnoredMore, "and %1 more") \
    X(LngFileNameNotUtf8, "The name of this file is not valid UTF-8 text, so it cannot be opened; rename it: %1\nFolder: %2") \
    X(LngHandOverFile, "Handed over to the running copy: %1") \
    X(LngHandOverNoAnswer, "The running copy did not answer at %1.") \
    X(LngHandOverNotUnderstood, "The running copy did not understand the message.") \
    X(LngHandOverPathTooLong, "The path is too long to hand over.") \
    X(LngHandOverRaise, "Asked the running copy to come to the front.") \
    X(LngHandOverRefused, "The running copy refused it.") \
    X(LngHandOverTaken, "The running copy accepted it.") \
    X(LngRemoteNoAnswer, "Nothing answered on 127.0.0.1:%1: the karaoke-screen mode needs its host program there.") \
    X(LngAudioDeviceFallback, "The chosen audio output is not available: playing on another output") \
    X(LngAuthor, "Author") \
    X(LngCannotSaveF10List, "ERROR :Cannot save F10 list") \
    X(LngDatabaseOpenError, "Unable to open the song database: ") \
    X(LngDatabaseReplaceError, "The database was not replaced: ") \
    X(LngDefaultOrder, "Default Order") \
    X(LngEndOfSonglist, "<End of songlist>") \
    X(LngErrorLoadingSounds, "Error loading internal sounds. Reinstall the app") \
    X(LngEventsFileNotRead, "The song events file could not be read: ") \
    X(LngF10CustomEmpty, "Song list F10 (custom) is empty!") \
    X(LngF10ListNotRead, "This F10 list cannot be read:") \
    X(LngKind, "Kind") \
    X(LngPortInvalid, "The port must be a whole number from 1 to 65535, not \"%1\"") \
    X(LngPortMissing, "The karaoke-screen mode needs the host's port as second argument") \
    X(LngServiceNotConfigured, "The online service is not configured.") \
    X(LngSinger, "Singer") \
    X(LngStartupFailed, "The program could not start: ") \
    X(LngTitle, "Title") \
    X(LngUnableUpdateDatabase, "Unable to update database to %s version. Please, close and retry.") \
    /* online library upload and download */ \
    X(LngWebNotAvailable, "WEB SERVICE NOT AVAILABLE FOR THIS ACCOUNT") \
    X(LngWebDiskFull, "Online disk is full! %1 MB of %2 MB\r\nDelete all files and retry.") \
    X(LngWebTooManyFiles, "Database contains too many files, you cannot upload database greater than %1 files.") \
    X(LngWebDbTooBig, "Database filesize is %1 MB\r\nCannot process data for more than %2 MB") \
    X(LngWebNoFilesValid, "0 FILES VALID") \
    X(LngWebDbexError, "Error generating database export file") \
    X(LngWebUserAborted, "USER ABORTED") \
    X(LngWebSendListError, "Error while send files list :") \
    X(LngWebNoExportFolder, "The export folder cannot be created: ") \
    X(LngWebExportRunning, "An upload is already running.") \
    X(LngWebLeftOut, "Files not uploaded: %1 with a name Windows-1252 cannot hold, %2 with the name of another file of the same list, %3 named by the service but not part of the library.") \
    X(LngWebStCheckService, "Check service") \
    X(LngWebStOnlineSpace, "Check online space") \
    X(LngWebStCheckEntries, "Check database entries and filesizes") \
    X(LngWebStVls, "Generate .vls files") \
    X(LngWebStDbex, "Generate interchange dbex file") \
    X(LngWebStSonglists, "Export Songlists config") \
    X(LngWebStCleanup, "Server cleanup files") \
    X(LngWebStSending, "Sending weblist") \
    X(LngWebStSendingN, "Sending weblist %1 of %2") \
    X(LngWebStSendStart, "Sending all files start") \
    X(LngWebStCompleted, "Operation Completed") \
    X(LngDlCaption, "File Download") \
    X(LngDlTitleFirst, "Download File :") \
    X(LngDlDetailFirst, "Download files from server") \
    X(LngDlAbort, "Abort") \
    X(LngDlFinished, "Finished") \
    X(LngDlGenerating, "Generating Web file list") \
    X(LngDlSyncEmpty, "Abort: Online Syncro is empty") \
    X(LngDlSongsDb, "Download : Songs Database") \
    X(LngDlApplyCfg, "Apply Songlist config") \
    X(LngDlDeleting, "Deleting unwanting songs") \
    X(LngDlImport, "Delete and import new database") \
    X(LngDlDownloadName, "Download : ") \
    X(LngDlCompleted, "Download Completed") \
    X(LngDlCheck, "Check %1 of %2") \
    X(LngDlDownloadN, "Download %1 of %2") \
    X(LngDlDbexFailed, "The database file could not be downloaded: the library was not changed.") \
    X(LngDlNoList, "No files found or internet connection failed") \
    X(LngDlNotAll, "%1 files could not be downloaded; %2 listed names were refused.") \
    /* account window, online sync options window, sound pack download (H29a) */ \
    X(LngAccountCaption, "Tarv account") \
    X(LngAccountWelcome, "Welcome : ") \
    X(LngAccountUnregistered, "Unregistered USER") \
    X(LngAccountLogOut, "LOG OUT") \
    X(LngAccountPassword, "Password") \
    X(LngAccountLogin, "Login") \
    X(LngAccountMail, "E-mail") \
    X(LngAccountClose, "Close") \
    X(LngAccountAiTitle, "Vonlira AI audio processor") \
    X(LngAccountWebListsTitle, "Web playlists") \
    X(LngAccountWebListsInfo, "Download the song library and the song lists of your online area") \
    X(LngAccountNoInternet, "No internet connection founded") \
    X(LngAccountNoWebFiles, "No files found or internet connection failed") \
    X(LngAccountLoginNotSaved, "The login could not be saved: %1") \
    X(LngAccountRemoteMissing, "The remote-assistance program RustDesk is not installed.\r\nInstall it (the \"rustdesk\" command) and try again.") \
    X(LngAccountRemoteNotStarted, "The remote-assistance program could not be started: %1") \
    X(LngSyncOptionsCaption, "Web Syncro Options") \
    X(LngSyncOptionsPath, "Local destination path:") \
    X(LngSyncOptionsDefault, "Default") \
    X(LngSyncOptionsDefaultHint, "Set path to default") \
    X(LngSyncOptionsSelectFolder, "Select a folder") \
    X(LngSyncOptionsDisk, "Disk info:") \
    X(LngSyncOptionsDiskText, "%1 available %2 MB of %3 MB") \
    X(LngSyncOptionsUsed, "Used online space:") \
    X(LngSyncOptionsUsedText, "%1 MB of %2 MB") \
    X(LngSyncOptionsEmptyDisk, "<empty disk>") \
    X(LngSyncOptionsLoading, "Loading...") \
    X(LngSyncOptionsClose, "Close") \
    X(LngPackCaption, "Sound pack") \
    X(LngPackTitle, "OPAL GOLD sound bank") \
    X(LngPackSearching, "Searching Soundpack online") \
    X(LngPackAbort, "Abort") \
    X(LngPackDownloading, "Downloading...") \
    X(LngPackDownloadCompleted, "Download Completed") \
    X(LngPackDownloadFailed, "Download failed: %1") \
    X(LngPackInstallMember, "Install suondpack %1 of %2") \
    X(LngPackLoadingSounds, "Loading new sounds") \
    X(LngPackCompleted, "Completed") \
    X(LngPackNotInstalled, "The sound pack was not installed: %1") \
    X(LngPackNoConnection, "Internet connection not found\n\rOPERATION ABORTED") \
    /* file browser */ \
    X(LngBrowserCaption, "File Browser") \
    X(LngBrowserFolderMissing, "Directory \"%1\" doesn 't exist") \
    X(LngBrowserMediaFiles, " media files") \
    X(LngBrowserNoFilesHere, "No compatible files in this folder") \
    X(LngBrowserSelectValid, "Select a valid ") \
    X(LngBrowserAddedToF10, " files added to F10") \
    X(LngBrowserFilesFilter, "Files") \
    X(LngBrowserDocs, "Docs") \
    X(LngBrowserDesktop, "Desktop") \
    X(LngBrowserStop, "STOP") \
    X(LngBrowserAddToF10, "Add to F10") \
    X(LngBrowserClose, "Close") \
    X(LngBrowserSelectPlay, "Select / Play") \
    X(LngBrowserRefresh, "Refresh") \
    X(LngBrowserSelectionOn, "Selection Mode ON") \
    X(LngBrowserSelection, "Selection Mode") \
    X(LngBrowserScanning, "Scanning: ") \
    X(LngBrowserFileError, "File Error!") \
    /* import from the file browser, song-list editor */ \
    X(LngImportAndOtherSongs, "and other %1 songs") \
    X(LngImportCannotStart, "The import cannot start: %1") \
    X(LngImportCommitFailed, "The imported songs could not be saved: %1") \
    X(LngImportSongNotValid, " song not valid or error while importing") \
    X(LngImportSongAlreadyInDb, " song already in database, skipped") \
    X(LngImportOperationStopped, "Operation Stopped") \
    X(LngImportOperationAborted, "Operation Aborted") \
    X(LngImportFilesImported, "%1 files imported") \
    X(LngImportFileOf, "Import file :%1 of %2") \
    X(LngImportAllFilesCount, "(%1) files") \
    X(LngImportComboEntry, "%1 - %2 (%3) songs") \
    X(LngImportStop, "STOP") \
    X(LngImportStopSong, "Stop song") \
    X(LngImportRandomNext, "Random Next") \
    X(LngImportMelodyOff, "Melody off") \
    X(LngImportSongLoop, "Song Loop") \
    X(LngImportRunningWait, "An import is running. Try again when it has ended.") \
    X(LngSongSettingsWaitImport, "An import is running: the song settings are saved in the database as soon as it has saved its songs.") \
    X(LngSongSettingsNotSavedAfterImport, "The song settings could not be saved in the database.") \
    X(LngSonglistOrderNotSaved, "The new order of the song list could not be saved.") \
    X(LngSonglistsNotSaved, "The settings of the song lists could not be saved.") \
    X(LngDbEditNotSaved, "The change of song %1 could not be saved: %2") \
    X(LngSonglistEditorSaveFailed, "The song lists could not be saved: %1") \
    X(LngSonglistEditorTitle, "SongLists Editor") \
    X(LngSonglistEditorName, "Name") \
    X(LngSonglistEditorSortBy, "Sort by %1") \
    X(LngSortFieldId, "ID") \
    X(LngSortFieldTitle, "Title") \
    X(LngSortFieldSinger, "Singer") \
    X(LngSortFieldAuthor, "Author") \
    X(LngSortFieldTempo, "Tempo") \
    X(LngSortFieldCustom, "Order (custom)") \
    X(LngSortOrderAsc, "Asc") \
    X(LngSortOrderDesc, "Desc") \
    /* options dialog */ \
    X(LngOptCaption, "Vonlira Options") \
    X(LngOptPageGeneral, "General Options") \
    X(LngOptPageAudioMidi, "Audio/Midi General") \
    X(LngOptPageKaraoke, "Chords/Karaoke Options") \
    X(LngOptPageImages, "Images/Songlist") \
    X(LngOptPageRouting, "Audio Outputs Routing") \
    X(LngOptPageVideo, "VIdeo Engine") \
    X(LngOptCloseApply, "CLOSE AND APPLY OPTIONS") \
    X(LngOptDefaultOptions, "Default Options") \
    X(LngOptResetQuestion, "Reset options to default values?") \
    X(LngOptOptionReset, "OPTION RESET") \
    X(LngOptDevLogActive, "Dev log active") \
    X(LngOptDevLogDisabled, "Dev log disabled") \
    X(LngOptVersionPrefix, "Vonlira Gold v.") \
    X(LngOptSiteLink, "Vonlira web site") \
    X(LngOptFullScreenMixer, "Full screen mixer") \
    X(LngOptFxAnimation, "Animation effects") \
    X(LngOptAudioTurboStart, "Audio Turbo Start") \
    X(LngOptDrumFxMode, "Drum effects") \
    X(LngOptMidiOutPort, "MIDI output port") \
    X(LngOptRefreshPorts, "Refresh") \
    X(LngOptFineTune, "Fine tune (cents)") \
    X(LngOptTuneDownTone, "-100 (-1Tone)") \
    X(LngOptTune432, "-32 (432Hz)") \
    X(LngOptTune440, "0 (440Hz)") \
    X(LngOptTuneUpTone, "100 (+1Tone)") \
    X(LngOptChordCells, "Chords in the bar") \
    X(LngOptChordsCount, "%1 Chords") \
    X(LngOptScrollInstant, "Instant") \
    X(LngOptScrollQuick, "Quick") \
    X(LngOptScrollMedium, "Medium") \
    X(LngOptScrollSlow, "Slow") \
    X(LngOptScrollVerySlow, "VerySlow") \
    X(LngOptNoPictures, "[no picture/s]") \
    X(LngOptExportSongSettings, "Export song settings to a folder") \
    X(LngOptImportSongSettings, "Import song settings from a folder") \
    X(LngOptMainOutput, "Main output device") \
    X(LngOptMainOutputMode, "Main output mode") \
    X(LngOptSecondTrackOutput, "Second track output") \
    X(LngOptStereoMainOut, "STEREO mode / Main Out") \
    X(LngOptMonoLeftMetroRight, "MAIN MONO Left / Metronome Right") \
    X(LngOptMonoRightMetroLeft, "MAIN MONO Right / Metronome Left") \
    X(LngOptArOut, "A/R OUT %1") \
    X(LngOptStereoMode, "Stereo Mode") \
    X(LngOptMonoLeft, "MONO Left") \
    X(LngOptMonoRight, "MONO Right") \
    X(LngOptMainDefault, "MAIN (default)") \
    X(LngOptVideoMaxSize, "Largest video size") \
    X(LngOptVideoMaxFps, "Highest frame rate") \
    X(LngOptVideoOriginal, "Original") \
    X(LngOptColourWhite, "White") \
    X(LngOptColourSnow, "Snow") \
    X(LngOptColourWhiteSmoke, "White smoke") \
    X(LngOptColourLightGray, "Light gray") \
    X(LngOptColourSilver, "Silver") \
    X(LngOptColourGray, "Gray") \
    X(LngOptColourDimGray, "Dim gray") \
    X(LngOptColourBlack, "Black") \
    X(LngOptColourRed, "Red") \
    X(LngOptColourDarkRed, "Dark red") \
    X(LngOptColourOrange, "Orange") \
    X(LngOptColourGold, "Gold") \
    X(LngOptColourYellow, "Yellow") \
    X(LngOptColourLime, "Lime") \
    X(LngOptColourGreen, "Green") \
    X(LngOptColourCyan, "Cyan") \
    X(LngOptColourDeepSkyBlue, "Deep sky blue") \
    X(LngOptColourBlue, "Blue") \
    X(LngOptColourNavy, "Navy") \
    X(LngOptColourMagenta, "Magenta") \
    X(LngOptColourPurple, "Purple") \
    X(LngOptColourPink, "Pink") \
    X(LngOptColourBrown, "Brown") \
    X(LngOptColourOther, "Other colour") \
    /* library: import, searches, interchange */ \
    X(LngOperationCompleted, "Operation completed") \
    X(LngOperationCancelled, "Operation cancelled") \
    X(LngErrorNumber, "Error %1") \
    X(LngDbexInitImport, "Init Import") \
    X(LngDbexImportSong, "Import song %1/%2") \
    X(LngDbexCannotRead, "The database file cannot be read: %1") \
    X(LngDbexLineTooShort, "Line %1 of the database file has fewer than 18 fields.") \
    X(LngDbexBadField, "Line %1 of the database file: field %2 is not valid.") \
    X(LngDbexImportRunning, "An import of the database file is already running.") \
    X(LngWebViewModuleMissing, "Online videos cannot be shown: the web view module %1 is not installed.") \
    X(LngWebViewModuleWrongKind, "it is not a web view module") \
    X(LngWebViewModuleBroken, "Online videos cannot be shown: the web view module %1 could not be loaded (%2).") \
    X(LngNetworkModuleMissing, "Online services cannot be used: the network module %1 is not installed.") \
    X(LngNetworkModuleWrongKind, "it is not a network module") \
    X(LngNetworkModuleBroken, "Online services cannot be used: the network module %1 could not be loaded (%2).")
// clang-format on
