-- Links between the guide's pages name the Markdown files (so that they work where the Markdown is
-- read, on the repository's pages); the HTML pages link to each other's .html.
function Link(link)
  if not link.target:match('^%a[%w+.-]*:') then
    link.target = link.target:gsub('%.md$', '.html'):gsub('%.md#', '.html#')
  end
  return link
end
