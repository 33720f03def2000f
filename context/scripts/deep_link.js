// The deep-link service's page API: window.__VEXLORA__.deepLink. Runs only when the core page API
// exists.
(function () {
  'use strict';

  const api = window.__VEXLORA__;
  if (!api || api.deepLink) return;
  const { invoke } = api.core;
  const NEW_URL = 'deep-link://new-url';

  const deepLink = Object.freeze({
    // The link the application was started with, as a list of one URL text, or null.
    getCurrent: () => invoke('plugin:deep-link|get_current'),
    register: (protocol) => invoke('plugin:deep-link|register', { protocol }),
    unregister: (protocol) => invoke('plugin:deep-link|unregister', { protocol }),
    isRegistered: (protocol) => invoke('plugin:deep-link|is_registered', { protocol }),
    // Calls `handler(urls)` with the list of every later "deep-link://new-url" announcement.
    // Gives the function that stops listening.
    onOpenUrl: (handler) => api.event.listen(NEW_URL, (event) => handler(event.payload)),
  });

  Object.defineProperty(api, 'deepLink', { value: deepLink, enumerable: true, writable: false, configurable: false });
})();
