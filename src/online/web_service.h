#pragma once
// What the program sends to its web services and what it relies on in the
// answers: request paths and reply rules, in one place.

namespace webservice {

// First service, plain HTTP unless said.
inline constexpr char kLoginTools[] = "wu001.php?action=get_minutes_tools&email=";
inline constexpr char kSyncroGb[] = "wu001.php?action=get_syncro_gb";
inline constexpr char kMaxFileSize[] = "wu001.php?action=get_max_filesize";
inline constexpr char kMultipartAction[] = "wu020.php?action=";
inline constexpr char kActionEmptyRoot[] = "empty&type=root";
inline constexpr char kActionUsed[] = "used";
inline constexpr char kActionCleanMobile[] = "clean_mobile";
inline constexpr char kActionList[] = "list";
inline constexpr char kActionListGoldDesk[] = "list_golddesk";
inline constexpr char kActionUpload[] = "upload";
inline constexpr char kUploadFilePart[] = "song";
inline constexpr char kSendEmail[] = "admin/send_email.php?";
inline constexpr char kSyncArea[] = "/vlsync/";
inline constexpr char kMobileDbex[] = "_mobile_files_/VonliraGold_DB.dbex";
inline constexpr char kMobileSonglists[] = "_mobile_files_/songlists.cfg";
inline constexpr int kSonglistsCfgSize = 2880;
inline constexpr char kVlsZip[] = "_vls/temp_vls.zip";
inline constexpr char kSoundPack[] = "/_download/H_dataEM.vsf2";

// Pages of the first service opened in the browser over HTTPS.
inline constexpr char kPageRegister[] = "register.php?from=";
inline constexpr char kPageForgetPassword[] = "forget_password.php";
inline constexpr char kPageMt010[] = "mt010.php";
inline constexpr char kPageNews[] = "news.php?news=245";
inline constexpr char kPageWu025[] = "wu025.php";
inline constexpr char kPageDownloadNew[] = "download_new.php?code=14014";
inline constexpr char kYtbSongsPage[] = "youtubesongs.html";

// Second service, plain HTTP.
inline constexpr char kNameFromCode[] = "get_name_from_code.php?CODE=";
inline constexpr char kMinVersion[] = "vlversfr.php";
inline constexpr char kYtbCatalog[] = "ytb_list777.txt";
inline constexpr char kYtbSearch[] = "yt001.php?q=";
inline constexpr char kYtbSearchTail[] = "&m=15";
inline constexpr char kYtbPlayerPage[] = "youtube_android_view.php?id=";
inline constexpr char kYtbPitchScript[] = "youtube_pitch.js";

// Video service thumbnails: kThumbPrefix + code + kThumbSuffix.
inline constexpr char kThumbPrefix[] = "/vi/";
inline constexpr char kThumbSuffix[] = "/default.jpg";

// Reply rules.
inline constexpr char kReplyOk[] = "OK "; // success; the value starts at the fifth character
inline constexpr int kReplyValueOffset = 4;
inline constexpr char kReplyError[] = "ERR";          // "ERR|text"
inline constexpr char kReplyTimedOut[] = "timed out"; // retried
inline constexpr char kFieldSeparator[] = "|";

} // namespace webservice
