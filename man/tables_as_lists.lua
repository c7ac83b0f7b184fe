-- A pandoc filter for the manual pages. Inside a division of class "table-as-list"
-- (`::: {.table-as-list term="Message"}`), every table becomes a definition list: one entry
-- per row, the row's cell in the column headed `term` (the first column when no term is named)
-- as the entry's term, and each other cell on a line of its own below it, after its column's
-- heading ("Status: 1"; a table of two columns leaves the heading out). A table too wide for an 80-column page so keeps all of its text, and
-- each message stays whole on its own line, where a reader can search for it.

local function cell_inlines(blocks)
  return pandoc.utils.blocks_to_inlines(blocks)
end

local function table_as_list(tbl, term_heading)
  local simple = pandoc.utils.to_simple_table(tbl)
  local term_column = 1
  if term_heading then
    term_column = nil
    for index, heading in ipairs(simple.headers) do
      if pandoc.utils.stringify(heading) == term_heading then
        term_column = index
      end
    end
    if not term_column then
      error('table-as-list: a table has no column "' .. term_heading .. '"')
    end
  end
  local items = {}
  for _, row in ipairs(simple.rows) do
    local definition = pandoc.List()
    for index, cell in ipairs(row) do
      if index ~= term_column then
        if #definition > 0 then
          -- A line break that stays inside the entry's indented paragraph.
          definition:insert(pandoc.RawInline('man', '\n.br\n'))
        end
        if #row > 2 then
          definition:extend(cell_inlines(simple.headers[index]))
          definition:insert(pandoc.Str(':'))
          definition:insert(pandoc.Space())
        end
        definition:extend(cell_inlines(cell))
      end
    end
    table.insert(items, {cell_inlines(row[term_column]), {{pandoc.Plain(definition)}}})
  end
  return pandoc.DefinitionList(items)
end

function Div(div)
  if not div.classes:includes('table-as-list') then
    return nil
  end
  local term_heading = div.attributes['term']
  return pandoc.walk_block(div, {
    Table = function(tbl) return table_as_list(tbl, term_heading) end
  })
end
