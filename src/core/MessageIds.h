#pragma once

// The program's messages: errors, notices and questions by their string-table ids. The
// functions that fail return these numbers, so a message id is also the result code that
// callers, macros and automation clients see. A few results have no text of their own.
enum MessageId : int {
    // Everywhere
    kMsgNoMemory = 10002,
    kMsgNoMemoryCloseApplications = 20014,
    kMsgNoResources = 20622,
    kMsgInternal = 20403,
    kMsgUnknownError = 20935,
    kMsgCancelled = 20945,
    kMsgValueOutOfRange = 2040,
    kMsgBadRectangle = 2047,
    kMsgSaveChanges = 61442,
    kMsgOverwrite = 24003,
    kMsgFileNotFound = 18009,
    kMsgFileNotFoundCheckSpelling = 20159,
    kMsgFileNotDeleted = 20618,
    kMsgReadError = 20766,
    kMsgWriteError = 20960,

    // The application: start, exit, options, help and the command line
    kMsgNoAutomation = 100,
    kMsgExitWhileBusy = 132,
    kMsgExitWhileRecording = 10004,
    kMsgOptionNotSaved = 10006,
    kMsgNoMoreHelp = 15001,
    kMsgCommandLineNoFile = 15008,
    kMsgCommandLineFileMissing = 15009,
    kMsgNoPrinter = 15014,
    kMsgPrinterNotFound = 15015,

    // Automation arguments
    kMsgArrayNotLong = 4041,
    kMsgBadPointArray = 4042,
    kMsgPointArrayTooSmall = 4043,
    kMsgAutomationError = 4044,
    kMsgBadValueArray = 4045,
    kMsgValueArrayTooSmall = 4046,
    kMsgArrayNotDouble = 4051,
    kMsgWorksheetOpen = 123,
    kMsgMeasurementRange = 126,
    kMsgColumnTwice = 20545,

    // Macros
    kMsgMacroSupportMissing = 127,
    kMsgMacroPaused = 2010,
    kMsgMacroStillRunning = 11005,
    kMsgMacroNotLoaded = 15010,
    kMsgMacroHalted = 20990,

    // The imaging kit's codes. The ranges of its fixed table run down from the first
    // message named here.
    kMsgKitInternal = 15003,
    kMsgFlashPixNumber = 15004,
    kMsgKitUnexpected = 15006,
    kMsgBadBitmapHandle = 18001,
    kMsgFileSeekFailed = 18003, // 18003..18009 name the file
    kMsgBadFileFormat = 18008,
    kMsgSubtypeNotSupported = 18011,
    kMsgFileNotAccessible = 18013,
    kMsgUnknownCompression = 18014,
    kMsgCrcError = 18018,
    kMsgEscapePressed = 18027,
    kMsgStampNotFound = 18030,
    kMsgNoTwain = 18040,
    kMsgKitCancelled = 18051,
    kMsgLzwNotSupported = 18060,
    kMsgFlashPixError = 18062,
    kMsgKitDialogCancelled = 18063,
    kMsgKitDialogError = 18064,
    kMsgIsisNotInstalled = 18076,

    // Images
    kMsgPixelsDiffer = 103,
    kMsgSizeDiffers = 104,
    kMsgDepthDiffers = 105,
    kMsgPaletteDiffers = 106,
    kMsgBadFilter = 2041,
    kMsgImageInUse = 11006,
    kMsgZeroClearField = 20053,
    kMsgNothingToUndo = 20177,
    kMsgNoSelectionShown = 20351, // "You must select an area ..."
    kMsgNeverSaved = 20413,
    kMsgDiscardChanges = 20863,
    kMsgSideFileIsImage = 24001,
    kMsgSideFileUnreadable = 24002,
    kMsgCancelNotUndone = 24004,

    // Filters and colour operations
    kMsgDeepGrayRefused = 114,
    // Annotations
    kMsgNoAnnotations = 20976,
    kMsgBadClipboardData = 20165,
    kMsgAnnotationFileNewer = 24102,

    // Calibration, thresholds, objects and measurements
    kMsgNoWorksheet = 109,
    kMsgCalibrationInvalid = 112,
    kMsgNoThreshold = 130,
    kMsgInvalidIntensity = 147,
    kMsgBadColumnName = 2037,
    kMsgAssignmentsInvalid = 20074,
    kMsgBadPixelValue = 20077,
    kMsgScaleTooSmall = 20109,
    kMsgBadCalibrationFile = 20122,
    kMsgNoShiftLeft = 20171,
    kMsgNoShiftRight = 20172,
    kMsgColumnLengths = 20215,
    kMsgNotOverridden = 20465, // a result only
    kMsgCorruptCalibrationFile = 20469,
    kMsgNothingToShift = 20598,
    kMsgNoObjectAt = 20612,
    kMsgNoMeasurementsSelected = 20636,
    kMsgTooFewPoints = 20637,
    kMsgOutsideImage = 20679,
    kMsgColinear = 20762,
    kMsgAssignmentsIncomplete = 20809,
    kMsgCountDone = 20889,
    kMsgObjectsNotMeasured = 20959,
    kMsgBadObjectNumber = 20989,

    // Calibration commands and dialogs, and manual measurement
    kMsgSameImageCalibrations = 20988,
    kMsgEnterNumber = 27102,

    // The worksheet
    kMsgWorksheetNotCreated = 113,
    kMsgNotLegacyDataFile = 3020, // a result only
    kMsgWorksheetOpenFailed = 20160,
    kMsgWorksheetSaveFailed = 20170,
    kMsgWorksheetTextCut = 24005,
    kMsgNotNumeric = 20438,
    kMsgBadColumn = 20471,
    kMsgBadColumnRange = 20472,
    kMsgBadRow = 20491,
    kMsgResultsOverData = 20761,

    // Overlays: whole-plane commands, drawing and grids, filters, hole filling, flood fill
    kMsgOverlayMissing = 20968,
    kMsgGridTooNarrow = 20573,
    kMsgImageTooSmall = 2050,
    kMsgNoActionTaken = 20593, // a result only
    kMsgAboveManualThreshold = 20007,
    kMsgBelowManualThreshold = 20083,
    kMsgFillRangeSmallDark = 20571,  // a question
    kMsgFillRangeSmallLight = 20572, // a question
    // The periphery: the sibling programs, the splash and the tips, the Options sheet
    kMsgCorvaneNotFound = 124,
    kMsgDravixNotFound = 125,
    kMsgTipsFileMissing = 164,
    kMsgTipsFileUnreadable = 165,
    kMsgLaunchFailed = 232,
    kMsgProgramFileMissing = 20386,
    kMsgEnterInteger = 42548,
    kMsgEnterIntegerRange = 42549,
    // Image math, comparison and clear-field correction
    kMsgImageMathConvert = 2017,
    kMsgImageMathNot24Bit = 2018,
    kMsgImagesIdentical = 10007,
    kMsgClearFieldTooSmall = 2008,
    kMsgClearFieldNot32Bit = 20360,
    kMsgClearFieldConvert = 20975,
    kMsgPseudoClearFieldConvert = 18077,
    // Histogram, intensity operations and lookup tables
    kMsgDeepGrayTooHigh = 115,
    kMsgHistogramSaved = 20981,
    kMsgBadStretchRange = 15012,
    kMsgNeedEightBits = 2046,
    kMsgBadLookupValue = 20072,
    // Edge and line tracking
    kMsgTrackEnded = 20893, // a result only
    kMsgNoTrackPoints = 20176,
    // Threshold files and the threshold dialog
    kMsgThresholdFileIsColor = 20214,
    kMsgThresholdFileIsIntensity = 20566,
    kMsgConvertForPreview = 2048, // a question
    kMsgNeedColorImage = 20980,
    kMsgOverwriteOverlay = 20877, // a question
    // Selection, crop, the clipboard and paste placement
    kMsgRectBeyondImage = 20969,
    kMsgClipboardUnavailable = 20186,
    kMsgPaletteFromItself = 20804,
    kMsgNotEightBit = 20844,
    // Splicing, cursor readout and the keyboard pointer
    kMsgSpliceSizeInvalid = 18010,
    kMsgSpliceWrongWindow = 3016,
    kMsgPointerNeedsImage = 20596,
    // Find and replace in the macro editor
    kMsgFindNotFound = 46100,
    kMsgFindCaption = 46101,
    kMsgReplaceCaption = 46102,
};

// Texts that more than one part of the program shows.
enum TextId : int {
    kTextProductName = 57344,
    kTextVersionFormat = 101,
    kTextCompanyName = 20106,
    kTextMacroExtension = 11008,
    kTextConverting = 2060, // while a bitmap is converted
    kTextHue = 20430,
    // Overlays
    kTextOverlay = 20973, // the label of overlay numbers in range messages
    // Calibration: the chooser of Copy Calibrations
    kTextCopyFrom = 3017,
    kTextCopyTo = 3018,
    kTextCopyCaption = 3019,
    kTextLoadingHistogram = 20390,
    // Tracking
    kTextLineTracking = 4052,
    // The threshold dialog
    kTextIntensityThreshold = 20265,
    kTextIntensity = 20464,
    kTextCancel = 4047,
    kTextAddImagePoints = 20012,
    // Standardize Palette's chooser
    kTextGetPaletteFrom = 3013,
    kTextApplyPaletteTo = 3014,
    kTextStandardizeCaption = 3015,
    // Splicing, cursor readout and the keyboard pointer
    kTextSpliceTopPoint = 20827,
    kTextSpliceBottomPoint = 20818,
    kTextSpliceCaption = 20972,
    kTextSpliceTop = 20970,
    kTextSpliceBottom = 20971,
    kTextReadoutOutside = 20249,
    kTextReadoutXY = 20900,
    kTextReadoutCalXY = 20125,
    kTextReadoutRgb = 20791,
    kTextReadoutUncalIntensity = 20898,
    kTextReadoutIntensity = 20117,
    kTextReadoutObject = 20657,
};
