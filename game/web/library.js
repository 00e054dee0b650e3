// JavaScript the program links: the runtime helpers SDL's own JavaScript calls but does
// not ask for.
mergeInto(LibraryManager.library, {
  vorn_web_link_helpers__deps: ['$autoResumeAudioContext', '$dynCall'],
  vorn_web_link_helpers: function () {},
});
